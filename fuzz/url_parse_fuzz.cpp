// Feeds arbitrary bytes to the URL parser: alone, against a base, and through the state overrides.
// Besides crashes and sanitizer reports it checks that a parsed URL's href parses back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "url/url.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using halvex::url::parse;
  using halvex::url::ParserState;
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  static const auto base = parse("https://user:pw@app.example.com:8443/a/b/c?q#f");
  auto url = parse(input);
  if (url) {
    // Serialisation must be a fixed point: reparsing the href gives the same href.
    auto again = parse(url->href());
    if (!again || again->href() != url->href()) std::abort();
    (void)url->origin();
    (void)halvex::url::sameOrigin(*url, *base);
  }
  auto relative = parse(input, &*base);
  if (relative) {
    auto again = parse(relative->href());
    if (!again || again->href() != relative->href()) std::abort();
  }

  // Every state override on URLs of each shape: special with a host, file, opaque path, empty record.
  static const halvex::url::Url targets[] = {*base, *parse("file:///C:/dir/f"), *parse("data:text/plain,x"),
                                             halvex::url::Url()};
  for (const auto& original : targets) {
    for (int state = 0; state <= static_cast<int>(ParserState::Fragment); ++state) {
      halvex::url::Url target = original;
      (void)halvex::url::parseWithStateOverride(input, target, static_cast<ParserState>(state));
    }
  }
  (void)halvex::url::percentDecode(input);
  return 0;
}
