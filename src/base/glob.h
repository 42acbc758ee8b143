// Glob patterns, compiled once and matched many times against a whole text.
//
// Two modes:
// - LabelOrUrl: for window labels and URL scope entries. `*` matches any run of characters, "/" included;
//   `?` matches one character; `[...]` matches one character of a set, `[!...]` or `[^...]` one character
//   outside it. Case-sensitive; characters are Unicode code points read from UTF-8.
// - Path: for file-system paths. As above, except that `*`, `?` and sets never match "/", and a pattern
//   component that is exactly `**` matches any number of whole components (zero included). With
//   `requireLiteralLeadingDot`, a "." that starts a component is matched only by a literal "." in the
//   pattern.
//
// A backslash makes the next character literal. Malformed patterns (an unclosed set, a reversed range, a
// trailing backslash, a `**` that is not a whole component in Path mode) are refused by compile().
//
// A compiled pattern is immutable; matches() may run on any number of threads at once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace halvex::base {

enum class GlobMode { LabelOrUrl, Path };

struct GlobOptions {
  GlobMode mode = GlobMode::LabelOrUrl;
  bool requireLiteralLeadingDot = false;  // Path mode only
};

class GlobPattern {
 public:
  static Result<GlobPattern> compile(std::string_view pattern, GlobOptions options = {});

  // True when the pattern matches the whole of `text`. Never allocates for patterns of up to 63 tokens.
  bool matches(std::string_view text) const;

  // The pattern as written.
  const std::string& text() const { return text_; }

  // One step of the compiled pattern; public only so that the matcher in glob.cpp can name it.
  struct Token {
    enum class Kind : std::uint8_t { Char, AnyChar, Set, Star, AnyDirs, AnyRest };
    Kind kind;
    bool negated = false;            // Set
    char32_t ch = 0;                 // Char
    std::vector<char32_t> ranges{};  // Set: inclusive [first, last] pairs
  };

 private:
  GlobPattern() = default;

  std::string text_;
  GlobOptions options_;
  std::vector<Token> tokens_;
  bool literal_ = false;  // no wildcard at all: matching is a plain comparison with literalText_
  std::string literalText_;
};

}  // namespace halvex::base
