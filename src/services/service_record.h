// The registration record of a native service, and the narrow context its setup receives.
//
// Records are plain values built on the main thread before the application exists; the application keeps
// them in registration order, and the page reaches a service's commands as "plugin:{name}|{command}".
// Services see the application only through ServiceContext, so that nothing under services/ depends on
// the application's assembly.
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "base/semver.h"
#include "ipc/command.h"
#include "services/command_table.h"
#include "services/scope_values.h"
#include "services/state_store.h"

namespace halvex::services {

// What a service may know of the program it runs in.
struct PackageInfo {
  std::string name;             // the product name, "Halvex"
  base::Version version;        // the running version
  std::string identifier = {};  // the application identifier, which also names its desktop entry
};

// Any thread. The scope of a permitted call of the service: the values of the call's grants (null: none),
// then the service's global values. Fails when the policy's values cannot be read.
using ScopeSource = std::function<Result<ScopeValues>(const std::shared_ptr<const ipc::Grants>& grants)>;

// What a service's setup receives. Valid for the call only, except the functions and the store, which
// live as long as the application: a service may keep copies of the functions and the store's values.
struct ServiceContext {
  // Any thread. Runs a task once on a worker thread of the asynchronous runtime; nobody waits for it.
  std::function<void(std::function<void()>)> spawn;
  // Any thread. Queues work to run once on the main thread, in posting order; never runs it inline.
  std::function<void(std::function<void()>)> postToMainThread;
  // The service's own section of the configuration (the entry named after it under `plugins`), or nullptr.
  const nlohmann::json* config = nullptr;
  PackageInfo package;
  // Lives as long as the application; a service may keep a copy for its commands. Empty for setups that do
  // not read it (tests of other services).
  ScopeSource scope = {};
  // Where the service keeps state that other parts of the program read.
  StateStore& state;
  // Main thread. Brings the application's main window to the front after the user acted on something of
  // the service's outside it; `activationToken` is the desktop's token for that action, empty when none
  // came. Empty for setups that do not use it (tests of other services).
  std::function<void(const std::string& activationToken)> bringToFront = {};
};

struct ServiceRecord {
  // The service part of command names and permission identifiers. "core" and "bridge" are reserved.
  std::string name;
  // Injected into every page before the page's own scripts, in registration order; none when empty.
  std::optional<std::string> pageScript;
  // The service's module of the page library `__BRIDGE__`; none when empty. The library holds the modules
  // in the order of their services' names, after its core bundle.
  std::optional<std::string> pageModule;
  // Short command name -> handler; an empty table handles no command.
  ipc::CommandTable commands;
  // The service's permission manifest, derived from the same command table: the policy's catalogue and
  // built-in grants are made from the manifests of the registered records.
  ServicePermissions permissions;
  // Runs once, on the main thread, while the application is built, in registration order and before any
  // command of the service can be called. An error stops start-up; a configuration section that does not
  // decode should be reported through settingsError(). Empty: nothing to set up.
  std::function<Result<void>(ServiceContext& context)> setup;
};

// The error of a service whose configuration section does not decode, given the decoder's message.
inline Error settingsError(std::string_view service, std::string_view decoderMessage) {
  return fail("Error deserializing 'plugins." + std::string(service) +
              "' within your Bridge configuration: " + std::string(decoderMessage));
}

}  // namespace halvex::services
