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
// A backslash makes the next character literal, inside a set too; every other character of a set stands
// for itself (no POSIX classes such as "[:alpha:]", no collating elements). With `requireLiteralLeadingDot`,
// "*.txt" still matches ".txt": the star matches nothing and the literal dot takes the leading dot.
// Malformed patterns (an unclosed set, a reversed range, a trailing backslash, a `**` that is not a whole
// component in Path mode) are refused by compile().
//
// A compiled pattern is immutable; matches() may run on any number of threads at once.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.h"

namespace halvex::base {

enum class GlobMode { LabelOrUrl, Path };

struct GlobOptions {
  GlobMode mode = GlobMode::LabelOrUrl;
  bool requireLiteralLeadingDot = false;  // Path mode only
};

// Copying is cheap: copies share one immutable compiled form.
class GlobPattern {
 public:
  static Result<GlobPattern> compile(std::string_view pattern, GlobOptions options = {});

  // True when the pattern matches the whole of `text`. Never allocates for patterns of up to 127 tokens.
  bool matches(std::string_view text) const;

  // The pattern as written.
  const std::string& text() const;

 private:
  struct Compiled;  // defined in glob.cpp

  explicit GlobPattern(std::shared_ptr<const Compiled> compiled) : compiled_(std::move(compiled)) {}

  std::shared_ptr<const Compiled> compiled_;
};

}  // namespace halvex::base
