// WHATWG URL: parsing, serialisation, components and origins.
//
// A `Url` is a value: copyable, immutable except through its setters, safe to read from any number of
// threads at once (a single instance must not be written while it is read). It keeps the serialised href
// in one string plus the offsets of its components, so every getter is a cheap slice of `href()`.
//
// Nothing here throws and nothing calls back. Malformed input gives a failed `Result` with a short reason.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace halvex::url {

// The states of the basic URL parser, for `parseWithStateOverride`.
enum class ParserState {
  SchemeStart,
  Scheme,
  NoScheme,
  SpecialRelativeOrAuthority,
  PathOrAuthority,
  Relative,
  RelativeSlash,
  SpecialAuthoritySlashes,
  SpecialAuthorityIgnoreSlashes,
  Authority,
  Host,
  Hostname,
  Port,
  File,
  FileSlash,
  FileHost,
  PathStart,
  Path,
  OpaquePath,
  Query,
  Fragment,
};

class Url {
 public:
  // A new, empty URL record: empty scheme, no host, an empty path list, no query, no fragment
  // (href ":"). Useful only as a target for `parseWithStateOverride`; real URLs come from `parse`.
  Url();

  // The URL API's strings. protocol() ends with ":"; search() and hash() are "" or start with "?"/"#";
  // host() is hostname() plus ":port" when a port is set; port() is "" or the decimal port.
  const std::string& href() const { return href_; }
  std::string protocol() const;
  std::string username() const;
  std::string password() const;
  std::string host() const;
  std::string hostname() const;
  std::string port() const;
  std::string pathname() const;
  std::string search() const;
  std::string hash() const;
  // The ASCII serialisation of the origin; "null" for an opaque origin (every scheme but http, https,
  // ws, wss, ftp; blob: URLs take the origin of the URL they wrap when that is http(s)).
  std::string origin() const;

  // The URL record's own fields, for callers that need null apart from empty.
  std::string scheme() const;                // without ":"
  bool hasHost() const { return hasHost_; }  // false for "mailto:x"; "file:///x" has an empty host
  bool hasOpaquePath() const { return opaquePath_; }
  std::optional<uint16_t> portNumber() const { return port_; }
  std::optional<std::string> query() const;     // without "?"; nullopt when the URL has no query
  std::optional<std::string> fragment() const;  // without "#"; nullopt when the URL has no fragment

  // The URL API setters: ignored (no change) when the URL has no host, has an empty host or is a file URL.
  // The value is percent-encoded with the userinfo set.
  void setUsername(std::string_view value);
  void setPassword(std::string_view value);

  bool operator==(const Url& other) const { return href_ == other.href_; }

 private:
  friend class UrlBuilder;

  std::string_view slice(uint32_t begin, uint32_t end) const;
  uint32_t pathEnd() const;
  uint32_t queryEnd() const;

  std::string href_;
  // Offsets into href_. schemeEnd_ is the index of the ":" after the scheme. When the URL has a host,
  // username runs [schemeEnd_ + 3, usernameEnd_), password [passwordBegin_, passwordEnd_) (both empty
  // when absent) and hostname [hostBegin_, hostEnd_); pathname starts at pathBegin_ (after a "/." guard
  // when one was needed). queryBegin_ / fragmentBegin_ point at "?" / "#" or are kNone.
  uint32_t schemeEnd_ = 0;
  uint32_t usernameEnd_ = 0;
  uint32_t passwordBegin_ = 0;
  uint32_t passwordEnd_ = 0;
  uint32_t hostBegin_ = 0;
  uint32_t hostEnd_ = 0;
  uint32_t pathBegin_ = 0;
  uint32_t queryBegin_ = kNone;
  uint32_t fragmentBegin_ = kNone;
  std::optional<uint16_t> port_;
  bool hasHost_ = false;
  bool opaquePath_ = false;

  static constexpr uint32_t kNone = UINT32_MAX;
};

// Parses `input` (UTF-8) against an optional `base`. Leading/trailing C0 controls and spaces are removed,
// tabs and newlines are ignored, as browsers do.
Result<Url> parse(std::string_view input, const Url* base = nullptr);

// Runs the basic URL parser over `input` with `url` as the URL and `state` as the state override, the
// way the URL API setters and the URL Pattern canonicalisers do. A failure leaves `url` unchanged; the
// parser returning early without a change (for example a scheme change that would alter specialness) is
// not a failure.
//
// States that do not fit the URL fail without a change: host, port and path-list states on a URL with
// an opaque path, OpaquePath on one without, and the relative states where they would need a base URL
// (there is none here).
// As the URL API setters and the URL Pattern canonicalisers do before parsing, PathStart first empties
// the path, Query the query and Fragment the fragment (each then set, even when `input` is empty).
//
// Dummy URLs for the URL Pattern canonicalisers: parse("https://dummy.invalid/") for hostname, port and
// pathname (or "<protocol>://dummy.invalid/" to give the port its scheme), "https://dummy.invalid/?" for
// the query, "https://dummy.invalid/#" for the fragment and "data:" for an opaque path.
Result<void> parseWithStateOverride(std::string_view input, Url& url, ParserState state);

// Origin equality on tuple origins: same scheme, host and port. Opaque origins are never equal, not even
// a URL's to itself.
bool sameOrigin(const Url& a, const Url& b);

// Percent-decodes bytes: "%" followed by two hex digits becomes that byte, anything else is kept as is.
std::string percentDecode(std::string_view input);

// "ftp", "file", "http", "https", "ws", "wss".
bool isSpecialScheme(std::string_view scheme);
// 21, 80, 443 for ftp, http/ws, https/wss; nullopt for every other scheme (file included).
std::optional<uint16_t> defaultPort(std::string_view scheme);

}  // namespace halvex::url
