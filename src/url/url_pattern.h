// URL patterns (the WHATWG URL Pattern Standard): "https://example.com/books/:id" style patterns that
// match URLs component by component, with named groups.
//
// A UrlPattern is immutable once created and cheap to copy (copies share the compiled programs). Every
// const member may run concurrently on any number of threads. Nothing throws; a malformed pattern is a
// failed Result with a message saying what is wrong, and an input that is not a URL simply does not
// match. Regular expressions are compiled once, at create(), with PCRE2 (JIT where available); each match
// is bounded in time, and a match that runs into the bound counts as no match.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "url/url.h"

namespace halvex::url {

// The components of a pattern or of an input, each absent or a string (pattern syntax for patterns).
struct UrlPatternInit {
  std::optional<std::string> protocol;
  std::optional<std::string> username;
  std::optional<std::string> password;
  std::optional<std::string> hostname;
  std::optional<std::string> port;
  std::optional<std::string> pathname;
  std::optional<std::string> search;
  std::optional<std::string> hash;
  std::optional<std::string> baseURL;

  bool operator==(const UrlPatternInit&) const = default;
};

struct UrlPatternOptions {
  bool ignoreCase = false;
};

struct UrlPatternComponentResult {
  std::string input;
  // By group name, in pattern order ("0", "1" ... for unnamed groups). An optional group that took no
  // part in the match has no value.
  std::vector<std::pair<std::string, std::optional<std::string>>> groups;
};

struct UrlPatternResult {
  UrlPatternComponentResult protocol;
  UrlPatternComponentResult username;
  UrlPatternComponentResult password;
  UrlPatternComponentResult hostname;
  UrlPatternComponentResult port;
  UrlPatternComponentResult pathname;
  UrlPatternComponentResult search;
  UrlPatternComponentResult hash;
};

class UrlPattern {
 public:
  // From a pattern string such as "https://*.example.com/:path*". A string without a protocol needs a
  // base URL ("/books/:id" against "https://example.com").
  static Result<UrlPattern> create(std::string_view pattern, std::optional<std::string_view> baseUrl = {},
                                   UrlPatternOptions options = {});
  // From components; absent components match anything, unless a base URL or an earlier component says
  // otherwise.
  static Result<UrlPattern> create(const UrlPatternInit& init, UrlPatternOptions options = {});

  // Whether a URL string (resolved against the optional base), a set of components, or an already parsed
  // URL matches. Unparsable input is simply no match.
  bool test(std::string_view input, std::optional<std::string_view> baseUrl = {}) const;
  bool test(const UrlPatternInit& input) const;
  // The fast path for a URL parsed once and tested against many patterns: components whose pattern is a
  // bare "*" are skipped and plain-text components are compared without the regular-expression engine.
  bool test(const Url& url) const;

  std::optional<UrlPatternResult> exec(std::string_view input,
                                       std::optional<std::string_view> baseUrl = {}) const;
  std::optional<UrlPatternResult> exec(const UrlPatternInit& input) const;

  // The normalised pattern string of each component.
  const std::string& protocol() const;
  const std::string& username() const;
  const std::string& password() const;
  const std::string& hostname() const;
  const std::string& port() const;
  const std::string& pathname() const;
  const std::string& search() const;
  const std::string& hash() const;
  // Whether any component uses a custom "(...)" regular expression.
  bool hasRegExpGroups() const;

  struct State;

 private:
  explicit UrlPattern(std::shared_ptr<const State> state) : state_(std::move(state)) {}

  std::shared_ptr<const State> state_;
};

// The standard's constructor string parser: splits a pattern string into its components (still in
// pattern syntax), applying `baseUrl` the way create() does. Exposed for callers that set their own
// defaults on the components before compiling them with create(const UrlPatternInit&).
Result<UrlPatternInit> parseConstructorString(std::string_view pattern,
                                              std::optional<std::string_view> baseUrl = {});

}  // namespace halvex::url
