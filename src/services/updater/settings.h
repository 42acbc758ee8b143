// The updater's settings: the "updater" section of the built-in configuration, decoded and validated.
//
// Pure values, safe to share between threads once built.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "url/url.h"

namespace halvex::updater {

enum class WindowsInstallMode { BasicUi, Quiet, Passive };

// Installer options of another operating system: read and validated so the configuration stays portable,
// never used here.
struct WindowsSettings {
  WindowsInstallMode installMode = WindowsInstallMode::Passive;
  std::vector<std::string> installerArgs;
};

struct UpdaterSettings {
  std::vector<url::Url> endpoints;  // update feed URLs, tried in order
  std::string pubkey;               // Base64 of the text of a minisign public-key file
  bool dangerousInsecureTransportProtocol = false;
  bool dangerousAcceptInvalidCerts = false;
  bool dangerousAcceptInvalidHostnames = false;
  bool requireSignedVersion = false;
  bool allowDowngrades = false;
  std::optional<WindowsSettings> windows;
};

// Decodes the section and validates it. Unknown keys are ignored; a key given under both its name and its
// kebab-case alias is a duplicate. Unless `dangerousInsecureTransportProtocol` is set, every endpoint must
// use https. The error is the bare decoder or validation message (see loadUpdaterState for the wrapper).
Result<UpdaterSettings> decodeSettings(const nlohmann::json& raw);

}  // namespace halvex::updater
