// The release manifest an update endpoint returns: reading the body as JSON, then reading the JSON as a
// release. Pure functions; nothing throws.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_value.h"
#include "base/result.h"
#include "base/semver.h"
#include "url/url.h"

namespace halvex::release {

struct PlatformEntry {
  url::Url url;
  std::string signature;  // Base64 of the text of the minisign signature file
};

struct ReleaseManifest {  // NOLINT(bugprone-exception-escape): nlohmann::json() never reaches its throw
  base::Version version;
  std::optional<std::string> notes;
  std::optional<std::string> pubDate;  // RFC 3339, as written
  // Present: the static form, one entry per platform key. Absent: the dynamic form with url and signature.
  std::optional<std::map<std::string, PlatformEntry>> platforms;
  std::optional<url::Url> url;
  std::optional<std::string> signature;
  nlohmann::json raw;
};

// Reads a body as JSON, every member kept: a field given twice makes the release unreadable (readManifest
// says so), not the body. Fails with "error decoding response body: {reason} at line {l} column {c}" when
// the body is not JSON, and with "error decoding response body: recursion limit exceeded" when it nests
// deeper than base::kMaxJsonDepth.
Result<base::JsonValue> parseManifestBody(std::string_view body);

// Reads the document as a release. Every platform entry is checked, whichever one is selected later.
// Leading "v" characters of the version are dropped before parsing.
Result<ReleaseManifest> readManifest(const base::JsonValue& manifest);

}  // namespace halvex::release
