// The directories the page may ask for by number (BaseDirectory), and how this system finds them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/result.h"

namespace halvex::path {

enum class BaseDirectory : std::uint16_t {
  Audio = 1,
  Cache,
  Config,
  Data,
  LocalData,
  Document,
  Download,
  Picture,
  Public,
  Video,
  Resource,
  Temp,
  AppConfig,
  AppData,
  AppLocalData,
  AppCache,
  AppLog,
  Desktop,
  Executable,
  Font,
  Home,
  Runtime,
  Template,
};

// The system's answer for one of the user's own directories (Audio ... Template, never the App* ones), or
// none where this session has no such directory. Provided by the platform binding (linux/), which only the
// executable links.
using SystemDirectories = std::function<std::optional<std::string>(BaseDirectory)>;
SystemDirectories xdgDirectories();

// The directory `number` names: the system's own, or the application's directory (named by
// `identifier`) under the user's config, data or cache directory; AppLog is "logs" in the app's data
// directory. Fails with "unknown directory {number}" for a number outside 1 ... 23, and with "the {name}
// directory is not available" where the system has none.
Result<std::string> resolveBaseDirectory(std::uint16_t number, const std::string& identifier,
                                         const SystemDirectories& system);

}  // namespace halvex::path
