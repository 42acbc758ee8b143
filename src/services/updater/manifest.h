// The release manifest an update endpoint returns: reading the body as JSON, then reading the JSON as a
// release. Pure functions; nothing throws.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "base/semver.h"
#include "url/url.h"

namespace halvex::updater {

struct PlatformEntry {
  url::Url url;
  std::string signature;  // Base64 of the text of the minisign signature file
};

struct ReleaseManifest {
  base::Version version;
  std::optional<std::string> notes;
  std::optional<std::string> pubDate;  // RFC 3339, as written
  // Present: the static form, one entry per platform key. Absent: the dynamic form with url and signature.
  std::optional<std::map<std::string, PlatformEntry>> platforms;
  std::optional<url::Url> url;
  std::optional<std::string> signature;
  nlohmann::json raw;
};

// A body read as JSON. A field that appears twice in the manifest or in a platform entry is remembered
// here and reported by readManifest, because it makes the release unreadable, not the body.
struct ManifestDocument {
  nlohmann::json json;
  std::optional<std::string> duplicateField;
};

// Fails with "error decoding response body: {reason} at line {l} column {c}" when the body is not JSON, and
// with "error decoding response body: ..." when it nests deeper than `maxDepth`.
Result<ManifestDocument> parseManifestBody(std::string_view body, int maxDepth);

// Reads the document as a release. Every platform entry is checked, whichever one is selected later.
// Leading "v" characters of the version are dropped before parsing.
Result<ReleaseManifest> readManifest(const ManifestDocument& document);

}  // namespace halvex::updater
