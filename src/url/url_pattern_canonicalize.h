// Canonicalisation of URL pattern pieces, through the URL parser, so that a pattern's fixed text is
// written exactly the way a parsed URL writes the same component ("café" -> "caf%C3%A9", "HTTP" -> "http").
// Every function returns the canonical text, or a failure when the text cannot be part of that component.
// Pure functions; safe from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace halvex::url::pattern_internal {

Result<std::string> canonicalizeProtocol(std::string_view value);
Result<std::string> canonicalizeUsername(std::string_view value);
Result<std::string> canonicalizePassword(std::string_view value);
Result<std::string> canonicalizeHostname(std::string_view value);
Result<std::string> canonicalizeIpv6Hostname(std::string_view value);
// With a protocol, that scheme's default port canonicalises to "".
Result<std::string> canonicalizePort(std::string_view value, std::optional<std::string_view> protocol);
Result<std::string> canonicalizePortAlone(std::string_view value);
Result<std::string> canonicalizePathname(std::string_view value);
Result<std::string> canonicalizeOpaquePathname(std::string_view value);
Result<std::string> canonicalizeSearch(std::string_view value);
Result<std::string> canonicalizeHash(std::string_view value);

}  // namespace halvex::url::pattern_internal
