#include "url/url_pattern_canonicalize.h"

#include <cstdio>

#include "url/url.h"
#include "url/url_pattern_text.h"

namespace halvex::url::pattern_internal {
namespace {

constexpr std::string_view kDummyInput = "https://dummy.invalid/";

Result<Url> dummyUrl(std::string_view input = kDummyInput) {
  auto url = parse(input);
  if (!url) return fail("internal error: cannot build a dummy URL");
  return url;
}

Result<std::string> withStateOverride(std::string_view dummy, std::string_view value, ParserState state,
                                      std::string (Url::*getter)() const, std::string_view what) {
  auto url = dummyUrl(dummy);
  if (!url) return url.error();
  if (auto parsed = parseWithStateOverride(value, *url, state); !parsed) {
    return fail("invalid " + std::string(what) + " \"" + std::string(value) +
                "\": " + parsed.error().message);
  }
  return ((*url).*getter)();
}

}  // namespace

Result<std::string> canonicalizeProtocol(std::string_view value) {
  if (value.empty()) return std::string();
  auto url = parse(std::string(value) + "://dummy.invalid/");
  if (!url) return fail("invalid protocol \"" + std::string(value) + "\"");
  return url->scheme();
}

Result<std::string> canonicalizeUsername(std::string_view value) {
  if (value.empty()) return std::string();
  auto url = dummyUrl();
  if (!url) return url.error();
  url->setUsername(value);
  return url->username();
}

Result<std::string> canonicalizePassword(std::string_view value) {
  if (value.empty()) return std::string();
  auto url = dummyUrl();
  if (!url) return url.error();
  url->setPassword(value);
  return url->password();
}

Result<std::string> canonicalizeHostname(std::string_view value) {
  if (value.empty()) return std::string();
  return withStateOverride(kDummyInput, value, ParserState::Hostname, &Url::hostname, "hostname");
}

Result<std::string> canonicalizeIpv6Hostname(std::string_view value) {
  std::string result;
  result.reserve(value.size());
  for (char c : value) {
    const auto u = static_cast<unsigned char>(c);
    if (!isAsciiHexDigit(u) && c != '[' && c != ']' && c != ':') {
      return fail("invalid IPv6 hostname \"" + std::string(value) + "\"");
    }
    result.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return result;
}

Result<std::string> canonicalizePort(std::string_view value, std::optional<std::string_view> protocol) {
  if (value.empty()) return std::string();
  // The dummy URL carries the protocol's scheme so that its default port canonicalises to "". Without a
  // protocol (or with an empty one) no port is a default port.
  std::string dummy = "dummy://dummy.invalid/";
  if (protocol.has_value() && !protocol->empty() && parse(std::string(*protocol) + "://dummy.invalid/")) {
    dummy = std::string(*protocol) + "://dummy.invalid/";
  }
  return withStateOverride(dummy, value, ParserState::Port, &Url::port, "port");
}

Result<std::string> canonicalizePortAlone(std::string_view value) {
  return canonicalizePort(value, std::nullopt);
}

Result<std::string> canonicalizePathname(std::string_view value) {
  if (value.empty()) return std::string();
  const bool leadingSlash = value.front() == '/';
  // The path is parsed as the path of a whole special URL, which starts from an empty path list (a dummy
  // URL parsed first would already hold one empty segment). A state-override parse would keep "?", "#"
  // and surrounding spaces in the path; a whole-URL parse would not, so those are encoded up front exactly
  // as the path state encodes them, and tabs and newlines dropped as every URL parse drops them.
  std::string input = "https://dummy.invalid";
  if (!leadingSlash) input += "/-";
  for (char c : value) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\t' || c == '\n' || c == '\r') continue;
    if (u <= 0x20 || c == '?' || c == '#' || u == 0x7F) {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", u);
      input += escaped;
      continue;
    }
    input.push_back(c);
  }
  auto url = parse(input);
  if (!url) return fail("invalid pathname \"" + std::string(value) + "\"");
  std::string result = url->pathname();
  if (!leadingSlash) result.erase(0, 2);
  return result;
}

Result<std::string> canonicalizeOpaquePathname(std::string_view value) {
  if (value.empty()) return std::string();
  return withStateOverride("data:", value, ParserState::OpaquePath, &Url::pathname, "pathname");
}

Result<std::string> canonicalizeSearch(std::string_view value) {
  if (value.empty()) return std::string();
  auto url = dummyUrl("dummy:?");
  if (!url) return url.error();
  if (auto parsed = parseWithStateOverride(value, *url, ParserState::Query); !parsed) {
    return fail("invalid search \"" + std::string(value) + "\"");
  }
  return url->query().value_or("");
}

Result<std::string> canonicalizeHash(std::string_view value) {
  if (value.empty()) return std::string();
  auto url = dummyUrl("dummy:#");
  if (!url) return url.error();
  if (auto parsed = parseWithStateOverride(value, *url, ParserState::Fragment); !parsed) {
    return fail("invalid hash \"" + std::string(value) + "\"");
  }
  return url->fragment().value_or("");
}

}  // namespace halvex::url::pattern_internal
