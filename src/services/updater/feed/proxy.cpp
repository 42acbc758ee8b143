#include "services/updater/feed/proxy.h"

#include <array>
#include <utility>

#include "base/ascii.h"

namespace halvex::updater {
namespace {

// GIO's answer scheme -> libcurl's. GIO hands a SOCKS 5 or 4a proxy the host name; libcurl does so only for
// socks5h and socks4a.
struct SchemeRow {
  std::string_view gio;
  std::string_view curl;
};
constexpr std::array<SchemeRow, 7> kSchemes{{
    {"http", "http"},
    {"https", "https"},
    {"socks4", "socks4"},
    {"socks4a", "socks4a"},
    {"socks5", "socks5h"},
    {"socks5h", "socks5h"},
    {"socks", "socks5h"},
}};

std::optional<std::string_view> curlScheme(std::string_view gioScheme) {
  for (const SchemeRow& row : kSchemes) {
    if (base::equalsIgnoringAsciiCase(row.gio, gioScheme)) return row.curl;
  }
  return std::nullopt;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  char lower = base::asciiLower(c);
  if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
  return -1;
}

std::optional<std::string> percentDecoded(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      decoded.push_back(text[i]);
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    int high = hexValue(text[i + 1]);
    int low = hexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    decoded.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return decoded;
}

// Host and optional port: a name or IPv4 address, or a bracketed IPv6 address, then ":digits".
bool isHostAndPort(std::string_view text) {
  if (text.empty()) return false;
  std::string_view port;
  if (text.front() == '[') {
    auto close = text.find(']');
    if (close == std::string_view::npos || close == 1) return false;
    for (char c : text.substr(1, close - 1)) {
      if (hexValue(c) < 0 && c != ':' && c != '.') return false;
    }
    std::string_view rest = text.substr(close + 1);
    if (rest.empty()) return true;
    if (rest.front() != ':') return false;
    port = rest.substr(1);
  } else {
    auto colon = text.find(':');
    std::string_view host = text.substr(0, colon);
    if (host.empty()) return false;
    for (char c : host) {
      bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '.' || c == '_';
      if (!allowed) return false;
    }
    if (colon == std::string_view::npos) return true;
    port = text.substr(colon + 1);
  }
  if (port.empty() || port.size() > 5) return false;
  long value = 0;
  for (char c : port) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value > 0 && value <= 65535;
}

Error malformed() {
  return fail("the system proxy settings name a proxy that is not a valid URI");
}

}  // namespace

Result<CurlProxy> curlProxyFor(std::string_view uri) {
  auto separator = uri.find("://");
  if (separator == std::string_view::npos || separator == 0) return malformed();
  std::string_view scheme = uri.substr(0, separator);
  std::string_view rest = uri.substr(separator + 3);
  if (base::equalsIgnoringAsciiCase(scheme, "direct") && (rest.empty() || rest == "/")) return CurlProxy{};
  auto mapped = curlScheme(scheme);
  if (!mapped) {
    // Only the scheme is named: whatever follows it may hold credentials.
    return fail("the system proxy settings name a proxy of a kind the updater cannot use: " +
                std::string(scheme));
  }
  // Authority only: a trailing "/" is tolerated, a path is not.
  if (rest.ends_with('/')) rest.remove_suffix(1);
  if (rest.find_first_of("/?#") != std::string_view::npos) return malformed();

  CurlProxy proxy;
  auto at = rest.rfind('@');
  if (at != std::string_view::npos) {
    std::string_view userinfo = rest.substr(0, at);
    rest = rest.substr(at + 1);
    auto colon = userinfo.find(':');
    auto username = percentDecoded(userinfo.substr(0, colon));
    if (!username) return malformed();
    proxy.username = std::move(*username);
    if (colon != std::string_view::npos) {
      auto password = percentDecoded(userinfo.substr(colon + 1));
      if (!password) return malformed();
      proxy.password = std::move(*password);
    }
  }
  if (!isHostAndPort(rest)) return malformed();
  proxy.address = std::string(*mapped) + "://" + std::string(rest);
  return proxy;
}

Result<CurlProxy> firstUsableProxy(const std::vector<std::string>& answers) {
  std::optional<Error> firstRefusal;
  for (const std::string& answer : answers) {
    auto proxy = curlProxyFor(answer);
    if (proxy) return proxy;
    if (!firstRefusal) firstRefusal = proxy.error();
  }
  if (firstRefusal) return *firstRefusal;
  return fail("the system proxy settings gave no answer");
}

}  // namespace halvex::updater
