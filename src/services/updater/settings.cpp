/*
 * Turns the JSON section into an UpdaterSettings value and stops at the first fault.
 * decodeSettings reads the endpoints, the key, the flags and the Windows options in that order,
 * which decides the error reported when a section has several. The helpers hand errors up
 * unchanged, so the text of the field readers and the URL parser reaches the caller as it is. The
 * https rule comes last because it needs both the endpoints and a flag read after them.
 */
#include "services/updater/settings.h"

#include "base/json_fields.h"
#include "services/updater/errors.h"

namespace halvex::updater {
namespace {

using base::JsonValue;

// An absent field gives an empty list and not an error. The outer Result tells whether the lookup
// itself failed, the pointer inside it whether there is a value.
Result<std::vector<url::Url>> decodeEndpoints(const JsonValue& section) {
  auto field = base::findField(section, "endpoints");
  if (!field) return field.error();
  std::vector<url::Url> endpoints;
  if (*field == nullptr) return endpoints;
  if ((*field)->kind() != JsonValue::Kind::Array) return base::invalidType(**field, "a sequence");
  for (const JsonValue& item : (*field)->items()) {
    if (item.kind() != JsonValue::Kind::String) return base::invalidType(item, "a URL string");
    auto parsed = url::parse(item.asString());
    if (!parsed) return parsed.error();
    endpoints.push_back(std::move(*parsed));
  }
  return endpoints;
}

// The comparison is exact, case included. A new mode needs its own line here and its name in the
// list below, which supplies the error text.
Result<WindowsInstallMode> decodeInstallMode(const std::string& text) {
  if (text == "basicUi") return WindowsInstallMode::BasicUi;
  if (text == "quiet") return WindowsInstallMode::Quiet;
  if (text == "passive") return WindowsInstallMode::Passive;
  return base::unknownVariant(text, {"basicUi", "quiet", "passive"});
}

// Has three outcomes: an error, success with an empty optional for an absent or null field, and
// success with a value.
Result<std::optional<WindowsSettings>> decodeWindows(const JsonValue& section) {
  auto field = base::findField(section, "windows");
  if (!field) return field.error();
  if (*field == nullptr || (*field)->isNull()) return std::optional<WindowsSettings>();
  const JsonValue& object = **field;
  if (object.kind() != JsonValue::Kind::Object) return base::invalidType(object, "struct WindowsConfig");
  // Starts from the defaults, so an empty object still yields a present WindowsSettings with
  // Passive and no arguments.
  WindowsSettings windows;
  auto mode = base::optionalString(object, "installMode");
  if (!mode) return mode.error();
  if (*mode) {
    auto decoded = decodeInstallMode(**mode);
    if (!decoded) return decoded.error();
    windows.installMode = *decoded;
  }
  auto args = base::optionalStrings(object, "installerArgs");
  if (!args) return args.error();
  if (*args) windows.installerArgs = std::move(**args);
  return std::optional<WindowsSettings>(std::move(windows));
}

// Reads one boolean flag with its kebab-case alias into `target`, which keeps its default when absent.
Result<void> decodeFlag(const JsonValue& section, std::string_view name, std::string_view alias,
                        bool& target) {
  // Two layers again: the Result fails on a wrong type or a duplicate, and the optional inside is
  // empty when neither name occurs.
  auto value = base::optionalBool(section, name, {alias});
  if (!value) return value.error();
  if (*value) target = **value;
  return {};
}

}  // namespace

Result<UpdaterSettings> decodeSettings(const nlohmann::json& raw) {
  // The section is read with the same field readers as a release manifest, so both word faults alike.
  const JsonValue section = JsonValue::fromJson(raw);
  // Also catches a null section, which is reported as "invalid type: null, expected struct
  // Config".
  if (section.kind() != JsonValue::Kind::Object) return base::invalidType(section, "struct Config");
  UpdaterSettings settings;

  auto endpoints = decodeEndpoints(section);
  if (!endpoints) return endpoints.error();
  settings.endpoints = std::move(*endpoints);

  auto pubkey = base::requiredString(section, "pubkey");
  if (!pubkey) return pubkey.error();
  settings.pubkey = std::move(*pubkey);

  struct Flag {
    std::string_view name;
    std::string_view alias;
    // A pointer to member lets one loop fill different fields, so a further flag takes a row in
    // the table and a field in the struct.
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
    // Passes the field itself by reference, so decodeFlag writes straight into `settings`.
    auto decoded = decodeFlag(section, flag.name, flag.alias, settings.*flag.member);
    if (!decoded) return decoded.error();
  }

  auto windows = decodeWindows(section);
  if (!windows) return windows.error();
  settings.windows = std::move(*windows);

  // With the flag unset, a single http endpoint among several https ones rejects the whole
  // section.
  if (!settings.dangerousInsecureTransportProtocol) {
    for (const url::Url& endpoint : settings.endpoints) {
      if (endpoint.scheme() != "https") return fail(std::string(errors::kInsecureEndpoint));
    }
  }
  return settings;
}

}  // namespace halvex::updater
