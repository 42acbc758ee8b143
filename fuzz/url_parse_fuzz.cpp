// Feeds arbitrary bytes to the URL parser: alone, against a base, and through the state overrides.
// Besides crashes and sanitizer reports it checks that a parsed URL's href parses back to itself.
//
// The first byte picks one state override (which URL it applies to, and in which state it starts); the rest
// is the text. Running every override on every input cost 84 parser runs per execution, about thirty times
// the work of the plain parse, and bought no coverage the fuzzer does not reach through that byte anyway.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "url/url.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using halvex::url::parse;
  using halvex::url::ParserState;
  if (size == 0) return 0;
  const uint8_t selector = data[0];
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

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

  // One state override on a URL of one shape: special with a host, file, opaque path, empty record.
  static const halvex::url::Url targets[] = {*base, *parse("file:///C:/dir/f"), *parse("data:text/plain,x"),
                                             halvex::url::Url()};
  constexpr int kTargets = sizeof(targets) / sizeof(targets[0]);
  constexpr int kStates = static_cast<int>(ParserState::Fragment) + 1;
  halvex::url::Url target = targets[selector % kTargets];
  (void)halvex::url::parseWithStateOverride(input, target,
                                            static_cast<ParserState>(selector / kTargets % kStates));
  (void)halvex::url::percentDecode(input);
  return 0;
}
