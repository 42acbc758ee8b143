// libFuzzer target: compiles arbitrary URL patterns (as strings and as component sets) and matches
// arbitrary URLs against them. Besides memory errors and hangs, it checks that the entry points agree:
// test() == exec().has_value(), and the pre-parsed-URL fast path == the string path.
//
// Input layout: a flags byte, then up to three newline-separated pieces: pattern, input URL, base URL.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "url/url_pattern.h"

namespace {

using halvex::url::parse;
using halvex::url::UrlPattern;
using halvex::url::UrlPatternInit;
using halvex::url::UrlPatternOptions;

void check(bool condition) {
  if (!condition) std::abort();
}

void exercise(const UrlPattern& pattern, std::string_view input, std::string_view base) {
  const bool tested = pattern.test(input);
  check(tested == pattern.exec(input).has_value());
  if (auto url = parse(input)) check(pattern.test(*url) == tested);
  check(pattern.test(input, base) == pattern.exec(input, base).has_value());
  UrlPatternInit init;
  init.pathname = std::string(input);
  init.hostname = std::string(base);
  check(pattern.test(init) == pattern.exec(init).has_value());
  (void)pattern.protocol();
  (void)pattern.hasRegExpGroups();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 4096) return 0;
  const uint8_t flags = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<std::string_view> pieces;
  size_t start = 0;
  while (pieces.size() < 2) {
    const size_t newline = text.find('\n', start);
    if (newline == std::string_view::npos) break;
    pieces.push_back(text.substr(start, newline - start));
    start = newline + 1;
  }
  pieces.push_back(text.substr(start));
  pieces.resize(3);
  const UrlPatternOptions options{(flags & 1) != 0};

  if (auto pattern = UrlPattern::create(pieces[0], std::nullopt, options)) {
    exercise(*pattern, pieces[1], pieces[2]);
  }
  if (auto pattern = UrlPattern::create(pieces[0], pieces[2], options)) {
    exercise(*pattern, pieces[1], pieces[2]);
  }
  // The same text as one component, chosen by the flags, so every component's syntax gets exercised.
  UrlPatternInit init;
  std::optional<std::string>* fields[] = {&init.protocol, &init.username, &init.password, &init.hostname,
                                          &init.port,     &init.pathname, &init.search,   &init.hash};
  *fields[(flags >> 1) % 8] = std::string(pieces[0]);
  if ((flags & 0x10) != 0) init.baseURL = std::string(pieces[2]);
  if (auto pattern = UrlPattern::create(init, options)) exercise(*pattern, pieces[1], pieces[2]);
  return 0;
}
