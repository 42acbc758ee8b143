/*
 * Builds a full set of components from defaults, an optional base URL and the values the caller
 * gave, in that order, so later sources overwrite earlier ones. Text taken from the base is
 * escaped when the result is a pattern, because it must match literally. Given values are left as
 * pattern text or canonicalised as URL text, depending on the InitType. The protocol is settled
 * first, since port and pathname handling depend on it.
 */
#include "url/url_pattern_init.h"

#include "url/url_pattern_canonicalize.h"
#include "url/url_pattern_parser.h"

namespace halvex::url::pattern_internal {
namespace {

// A base path "/a+b" becomes "/a\+b" for a pattern, so its "+" is not read as a modifier.
std::string processBaseUrlString(std::string_view input, InitType type) {
  return type == InitType::Pattern ? escapePatternString(input) : std::string(input);
}

// Pattern text may also hide the leading slash behind an escape or a group, so "\/a" and "{/a}?"
// count as absolute there but not for a URL.
bool isAbsolutePathname(std::string_view input, InitType type) {
  if (input.empty()) return false;
  if (input[0] == '/') return true;
  if (type == InitType::Url) return false;
  if (input.size() < 2) return false;
  return (input[0] == '\\' || input[0] == '{') && input[1] == '/';
}

// An unknown (empty) protocol is treated like a special scheme; other schemes get the opaque path
// rules.
Result<std::string> processPathname(std::string_view value, std::string_view protocol, InitType type) {
  if (type == InitType::Pattern) return std::string(value);
  if (protocol.empty() || isSpecialScheme(protocol)) return canonicalizePathname(value);
  return canonicalizeOpaquePathname(value);
}

// Shorthand for "canonicalise unless this is a pattern".
Result<std::string> process(std::string_view value, InitType type,
                            Result<std::string> (*canonicalize)(std::string_view)) {
  if (type == InitType::Pattern) return std::string(value);
  return canonicalize(value);
}

std::string_view stripPrefix(std::string_view value, char c) {
  if (!value.empty() && value.front() == c) value.remove_prefix(1);
  return value;
}

std::string_view stripSuffixColon(std::string_view value) {
  if (!value.empty() && value.back() == ':') value.remove_suffix(1);
  return value;
}

}  // namespace

Result<UrlPatternInit> processInit(const UrlPatternInit& init, InitType type,
                                   const UrlPatternInit& defaults) {
  UrlPatternInit result = defaults;
  // The base is used up here, so the result carries none, not even one from `defaults`.
  result.baseURL.reset();
  std::optional<Url> base;
  if (init.baseURL.has_value()) {
    auto parsed = parse(*init.baseURL);
    if (!parsed) return fail("invalid base URL \"" + *init.baseURL + "\": " + parsed.error().message);
    base = std::move(*parsed);
    const bool p = init.protocol.has_value();
    const bool h = p || init.hostname.has_value();
    const bool o = h || init.port.has_value();
    if (!p) result.protocol = processBaseUrlString(base->scheme(), type);
    // Credentials are inherited for URL inputs alone; a pattern does not pick them up from its
    // base.
    if (type != InitType::Pattern && !o && !init.username.has_value()) {
      result.username = processBaseUrlString(base->username(), type);
    }
    if (type != InitType::Pattern && !o && !init.username.has_value() && !init.password.has_value()) {
      result.password = processBaseUrlString(base->password(), type);
    }
    if (!h) result.hostname = processBaseUrlString(base->hostname(), type);
    if (!o) result.port = processBaseUrlString(base->port(), type);
    const bool path = o || init.pathname.has_value();
    if (!path) result.pathname = processBaseUrlString(base->pathname(), type);
    const bool search = path || init.search.has_value();
    if (!search) result.search = processBaseUrlString(base->query().value_or(""), type);
    if (!search && !init.hash.has_value())
      result.hash = processBaseUrlString(base->fragment().value_or(""), type);
  }
  if (init.protocol.has_value()) {
    auto v = process(stripSuffixColon(*init.protocol), type, canonicalizeProtocol);
    if (!v) return v.error();
    result.protocol = std::move(*v);
  }
  if (init.username.has_value()) {
    auto v = process(*init.username, type, canonicalizeUsername);
    if (!v) return v.error();
    result.username = std::move(*v);
  }
  if (init.password.has_value()) {
    auto v = process(*init.password, type, canonicalizePassword);
    if (!v) return v.error();
    result.password = std::move(*v);
  }
  if (init.hostname.has_value()) {
    auto v = process(*init.hostname, type, canonicalizeHostname);
    if (!v) return v.error();
    result.hostname = std::move(*v);
  }
  if (init.port.has_value()) {
    if (type == InitType::Pattern) {
      result.port = *init.port;
    } else {
      // Uses the protocol settled above, which may come from the base: port "443" over an https
      // base becomes "".
      auto v = canonicalizePort(*init.port, result.protocol.value_or(""));
      if (!v) return v.error();
      result.port = std::move(*v);
    }
  }
  if (init.pathname.has_value()) {
    std::string pathname = *init.pathname;
    // A relative pathname replaces what follows the last slash of the base path: "c" over "/a/b"
    // gives "/a/c". An opaque base path has no directories, so the value is then used as given.
    if (base.has_value() && !base->hasOpaquePath() && !isAbsolutePathname(pathname, type)) {
      // Escaped before joining, so the base's part stays literal while the given part keeps its
      // pattern syntax.
      const std::string basePath = processBaseUrlString(base->pathname(), type);
      const size_t slash = basePath.rfind('/');
      if (slash != std::string::npos) pathname = basePath.substr(0, slash + 1) + pathname;
    }
    auto v = processPathname(pathname, result.protocol.value_or(""), type);
    if (!v) return v.error();
    result.pathname = std::move(*v);
  }
  if (init.search.has_value()) {
    auto v = process(stripPrefix(*init.search, '?'), type, canonicalizeSearch);
    if (!v) return v.error();
    result.search = std::move(*v);
  }
  if (init.hash.has_value()) {
    auto v = process(stripPrefix(*init.hash, '#'), type, canonicalizeHash);
    if (!v) return v.error();
    result.hash = std::move(*v);
  }
  return result;
}

}  // namespace halvex::url::pattern_internal
