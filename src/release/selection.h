// The rules that turn a manifest into an offer: which endpoint URL to ask, whether a release is offered,
// and which download it names for this platform. Pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "base/semver.h"
#include "release/manifest.h"
#include "url/url.h"

namespace halvex::release {

// "+", the bytes 0x00-0x1F and 0x7F, and every byte from 0x80 become "%XX" (upper-case hex).
std::string encodeVersionForUrl(std::string_view version);

struct UrlVariables {
  std::string currentVersion;  // already encoded for URLs
  std::string target;
  std::string arch;
  std::string bundleType;
};

// Replaces the percent-encoded "{{name}}" placeholders first, then the literal ones, in the order
// current_version, target, arch, bundle_type.
std::string substituteUrlVariables(std::string_view endpoint, const UrlVariables& variables);

// Offered when strictly newer; when downgrades are allowed, when different in any part (build included).
bool isOffered(const base::Version& release, const base::Version& current, bool allowDowngrades);

struct ReleaseAsset {
  url::Url url;
  std::string signature;
};

// Dynamic manifest: its top-level url and signature. Static manifest: the custom target's key alone, or
// "{target}-{arch}-{kind}" then "{target}-{arch}".
Result<ReleaseAsset> selectAsset(const ReleaseManifest& manifest,
                                 const std::optional<std::string>& customTarget, std::string_view target,
                                 std::string_view arch, std::string_view packageKind);

}  // namespace halvex::release
