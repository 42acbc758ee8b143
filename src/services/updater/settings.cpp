#include "services/updater/settings.h"

#include "services/updater/errors.h"
#include "services/updater/json_fields.h"

namespace halvex::updater {
namespace {

using nlohmann::json;

Result<std::vector<url::Url>> decodeEndpoints(const json& section) {
  auto field = json_fields::find(section, "endpoints");
  if (!field) return field.error();
  std::vector<url::Url> endpoints;
  if (*field == nullptr) return endpoints;
  if (!(*field)->is_array()) return fail(json_fields::invalidType(**field, "a sequence"));
  for (const json& item : **field) {
    if (!item.is_string()) return fail(json_fields::invalidType(item, "a URL string"));
    auto parsed = url::parse(item.get<std::string>());
    if (!parsed) return parsed.error();
    endpoints.push_back(std::move(*parsed));
  }
  return endpoints;
}

Result<WindowsInstallMode> decodeInstallMode(const std::string& text) {
  if (text == "basicUi") return WindowsInstallMode::BasicUi;
  if (text == "quiet") return WindowsInstallMode::Quiet;
  if (text == "passive") return WindowsInstallMode::Passive;
  return fail("unknown variant `" + text + "`, expected one of `basicUi`, `quiet`, `passive`");
}

Result<std::optional<WindowsSettings>> decodeWindows(const json& section) {
  auto field = json_fields::find(section, "windows");
  if (!field) return field.error();
  if (*field == nullptr || (*field)->is_null()) return std::optional<WindowsSettings>();
  const json& object = **field;
  if (!object.is_object()) return fail(json_fields::invalidType(object, "struct WindowsConfig"));
  WindowsSettings windows;
  auto mode = json_fields::optionalString(object, "installMode");
  if (!mode) return mode.error();
  if (*mode) {
    auto decoded = decodeInstallMode(**mode);
    if (!decoded) return decoded.error();
    windows.installMode = *decoded;
  }
  auto args = json_fields::optionalStrings(object, "installerArgs");
  if (!args) return args.error();
  if (*args) windows.installerArgs = std::move(**args);
  return std::optional<WindowsSettings>(std::move(windows));
}

// Reads one boolean flag with its kebab-case alias into `target`, which keeps its default when absent.
Result<void> decodeFlag(const json& section, std::string_view name, std::string_view alias, bool& target) {
  auto value = json_fields::optionalBool(section, name, {alias});
  if (!value) return value.error();
  if (*value) target = **value;
  return {};
}

}  // namespace

Result<UpdaterSettings> decodeSettings(const json& section) {
  if (!section.is_object()) return fail(json_fields::invalidType(section, "struct Config"));
  UpdaterSettings settings;

  auto endpoints = decodeEndpoints(section);
  if (!endpoints) return endpoints.error();
  settings.endpoints = std::move(*endpoints);

  auto pubkey = json_fields::requiredString(section, "pubkey");
  if (!pubkey) return pubkey.error();
  settings.pubkey = std::move(*pubkey);

  struct Flag {
    std::string_view name;
    std::string_view alias;
    bool UpdaterSettings::*member;
  };
  static constexpr Flag kFlags[] = {
      {"dangerousInsecureTransportProtocol", "dangerous-insecure-transport-protocol",
       &UpdaterSettings::dangerousInsecureTransportProtocol},
      {"dangerousAcceptInvalidCerts", "dangerous-accept-invalid-certs",
       &UpdaterSettings::dangerousAcceptInvalidCerts},
      {"dangerousAcceptInvalidHostnames", "dangerous-accept-invalid-hostnames",
       &UpdaterSettings::dangerousAcceptInvalidHostnames},
      {"requireSignedVersion", "require-signed-version", &UpdaterSettings::requireSignedVersion},
      {"allowDowngrades", "allow-downgrades", &UpdaterSettings::allowDowngrades},
  };
  for (const Flag& flag : kFlags) {
    auto decoded = decodeFlag(section, flag.name, flag.alias, settings.*flag.member);
    if (!decoded) return decoded.error();
  }

  auto windows = decodeWindows(section);
  if (!windows) return windows.error();
  settings.windows = std::move(*windows);

  if (!settings.dangerousInsecureTransportProtocol) {
    for (const url::Url& endpoint : settings.endpoints) {
      if (endpoint.scheme() != "https") return fail(std::string(errors::kInsecureEndpoint));
    }
  }
  return settings;
}

}  // namespace halvex::updater
