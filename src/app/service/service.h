// The registration record of a native service: what a service hands to the application builder.
//
// Records are plain values built on the main thread before the application exists. The builder keeps them
// in registration order; the page reaches a service's commands as "plugin:{name}|{command}".
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "ipc/command.h"

namespace halvex::app {

class Application;

struct ServiceRecord {
  // The service part of command names and permission identifiers. "core" and "bridge" are reserved.
  std::string name;
  // Injected into every page before the page's own scripts, in registration order; none when empty.
  std::optional<std::string> pageScript;
  // Short command name -> handler; an empty table handles no command.
  ipc::CommandTable commands;
  // Runs once, on the main thread, while the application is built, in registration order. `config` is the
  // service's own section of the configuration (the entry named after it under `plugins`), or nullptr when
  // there is none. It may store state in the application. An error stops start-up; a section that does not
  // decode should be reported through settingsError(). Empty: nothing to set up.
  std::function<Result<void>(Application& app, const nlohmann::json* config)> setup;
};

// The error of a service whose configuration section does not decode, given the decoder's message.
inline Error settingsError(std::string_view service, std::string_view decoderMessage) {
  return fail("Error deserializing 'plugins." + std::string(service) +
              "' within your Bridge configuration: " + std::string(decoderMessage));
}

}  // namespace halvex::app
