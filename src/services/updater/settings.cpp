/*
 * Turns the updater's JSON section into an UpdaterSettings value, or into the first error met.
 * Tables of field codecs drive the decoding: one for the section and one for its nested "windows"
 * object, with custom decoders for values that need more than a plain conversion. The transport
 * rule is applied last, on the complete value, because it relates one field to another.
 */
#include "services/updater/settings.h"

#include <vector>

#include "base/json_fields.h"
#include "base/record_codec.h"
#include "ipc/arg_decode.h"
#include "services/updater/errors.h"

namespace halvex::updater {
namespace {

using Json = nlohmann::json;

using ipc::jsonField;

// Keeps the order of the array and stops at the first bad item. Endpoints appended before that are
// discarded with the local settings in decodeSettings.
Result<void> decodeEndpoints(const Json& value, UpdaterSettings& settings) {
  if (!value.is_array()) return base::invalidType(value, "a sequence");
  for (const Json& item : value) {
    if (!item.is_string()) return base::invalidType(item, "a URL string");
    auto parsed = url::parse(item.get_ref<const std::string&>());
    if (!parsed) return parsed.error();
    settings.endpoints.push_back(std::move(*parsed));
  }
  return {};
}

// Null leaves the default, Passive. The match is exact, so "Quiet" is refused as an unknown
// variant.
Result<void> decodeInstallMode(const Json& value, WindowsSettings& windows) {
  if (value.is_null()) return {};
  auto text = ipc::decodeJson<std::string>(value);
  if (!text) return text.error();
  if (*text == "basicUi") {
    windows.installMode = WindowsInstallMode::BasicUi;
  } else if (*text == "quiet") {
    windows.installMode = WindowsInstallMode::Quiet;
  } else if (*text == "passive") {
    windows.installMode = WindowsInstallMode::Passive;
  } else {
    return base::unknownVariant(*text, {"basicUi", "quiet", "passive"});
  }
  return {};
}

Result<void> decodeWindows(const Json& value, UpdaterSettings& settings) {
  static const std::vector<base::FieldCodec<WindowsSettings, Json>> kFields = {
      base::customField<WindowsSettings, Json>("installMode", decodeInstallMode),
      jsonField(&WindowsSettings::installerArgs, "installerArgs"),
  };
  if (value.is_null()) return {};
  if (!value.is_object()) return base::invalidType(value, "struct WindowsConfig");
  // Filled apart and moved in only after every field has decoded; a null section leaves
  // `settings.windows` empty.
  WindowsSettings windows;
  if (auto decoded = base::decodeFields(value, kFields, windows); !decoded) return decoded;
  settings.windows = std::move(windows);
  return {};
}

// The section's fields, each boolean flag with its kebab-case alias.
const std::vector<base::FieldCodec<UpdaterSettings, Json>>& settingsFields() {
  using S = UpdaterSettings;
  static const std::vector<base::FieldCodec<S, Json>> kFields = {
      base::customField<S, Json>("endpoints", decodeEndpoints),
      base::requiredCustomField<S, Json>("pubkey",
                                         [](const Json& value, S& settings) -> Result<void> {
                                           // Only checks that the value decodes as a string; the
                                           // key's text is not parsed here.
                                           auto text = ipc::decodeJson<std::string>(value);
                                           if (!text) return text.error();
                                           settings.pubkey = std::move(*text);
                                           return {};
                                         }),
      jsonField(&S::dangerousInsecureTransportProtocol, "dangerousInsecureTransportProtocol",
                {"dangerous-insecure-transport-protocol"}),
      jsonField(&S::dangerousAcceptInvalidCerts, "dangerousAcceptInvalidCerts",
                {"dangerous-accept-invalid-certs"}),
      jsonField(&S::dangerousAcceptInvalidHostnames, "dangerousAcceptInvalidHostnames",
                {"dangerous-accept-invalid-hostnames"}),
      jsonField(&S::requireSignedVersion, "requireSignedVersion", {"require-signed-version"}),
      jsonField(&S::allowDowngrades, "allowDowngrades", {"allow-downgrades"}),
      base::customField<S, Json>("windows", decodeWindows),
  };
  return kFields;
}

}  // namespace

Result<UpdaterSettings> decodeSettings(const nlohmann::json& raw) {
  if (!raw.is_object()) return base::invalidType(raw, "struct Config");
  UpdaterSettings settings;
  if (auto decoded = base::decodeFields(raw, settingsFields(), settings); !decoded) return decoded.error();

  // Has to follow the decoding of all fields, since the flag may stand after the endpoints in the
  // section. A single endpoint with another scheme rejects the whole section: one https and one
  // http endpoint fail together. An empty list passes.
  if (!settings.dangerousInsecureTransportProtocol) {
    for (const url::Url& endpoint : settings.endpoints) {
      if (endpoint.scheme() != "https") return fail(std::string(errors::kInsecureEndpoint));
    }
  }
  return settings;
}

}  // namespace halvex::updater
