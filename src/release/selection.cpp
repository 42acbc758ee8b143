/*
 * Works out what to request and what to offer, using nothing but its arguments. An endpoint
 * template gets its placeholders filled in, a release version is compared with the current one,
 * and a manifest is reduced to one URL with its signature. The version text placed in a URL has to
 * go through encodeVersionForUrl() first, because the substitution inserts values unchanged.
 */
#include "release/selection.h"

#include "release/errors.h"

namespace halvex::release {
namespace {

// The search resumes after the inserted text, so a value that contains `from` is not expanded
// again and the loop ends. `from` must not be empty, as an empty match would be found forever.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

std::string encodeVersionForUrl(std::string_view version) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(version.size());
  for (char c : version) {
    // Unsigned, so that bytes from 0x80 up compare as large values and give valid table indexes.
    // For example '+' is 0x2B, which picks entries 2 and 11 and yields "%2B".
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F || c == '+') {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0x0F];
    } else {
      encoded += c;
    }
  }
  return encoded;
}

std::string substituteUrlVariables(std::string_view endpoint, const UrlVariables& variables) {
  std::string text(endpoint);
  const std::pair<std::string_view, const std::string*> kVariables[] = {
      {"current_version", &variables.currentVersion},
      {"target", &variables.target},
      {"arch", &variables.arch},
      {"bundle_type", &variables.bundleType},
  };
  for (const auto& [name, value] : kVariables)
    replaceAll(text, "%7B%7B" + std::string(name) + "%7D%7D", *value);
  for (const auto& [name, value] : kVariables) replaceAll(text, "{{" + std::string(name) + "}}", *value);
  return text;
}

bool isOffered(const base::Version& release, const base::Version& current, bool allowDowngrades) {
  return allowDowngrades ? release != current : release > current;
}

Result<ReleaseAsset> selectAsset(const ReleaseManifest& manifest,
                                 const std::optional<std::string>& customTarget, std::string_view target,
                                 std::string_view arch, std::string_view packageKind) {
  // Without platforms, both the url and the signature must be set, since they are dereferenced
  // here without a check.
  if (!manifest.platforms) return ReleaseAsset{*manifest.url, *manifest.signature};
  const auto& platforms = *manifest.platforms;
  if (customTarget) {
    auto entry = platforms.find(*customTarget);
    if (entry == platforms.end()) return fail(errors::platformNotFound(*customTarget));
    return ReleaseAsset{entry->second.url, entry->second.signature};
  }
  std::string withKind = std::string(target) + "-" + std::string(arch) + "-" + std::string(packageKind);
  std::string withoutKind = std::string(target) + "-" + std::string(arch);
  // The more specific key is tried first: "linux-x86_64-app" wins over "linux-x86_64" when both
  // exist.
  for (const std::string& key : {withKind, withoutKind}) {
    auto entry = platforms.find(key);
    if (entry != platforms.end()) return ReleaseAsset{entry->second.url, entry->second.signature};
  }
  return fail(errors::fallbackPlatformsNotFound(withKind, withoutKind));
}

}  // namespace halvex::release
