// One compiled component of a URL pattern (protocol, hostname, pathname ...): its normalised pattern
// string, its group names and its PCRE2 program.
//
// A Component is immutable after compileComponent() and cheap to copy (the PCRE2 program is shared).
// match()/exec() may run on many threads at once: each thread keeps its own PCRE2 match data, match
// context and JIT stack.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "url/url_pattern_parser.h"

namespace halvex::url::pattern_internal {

class CompiledRegexp;

using Groups = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Bounds on one match, so that a pattern that backtracks badly costs at most a few milliseconds. A
// match that runs into them counts as no match.
inline constexpr uint32_t kMatchLimit = 1'000'000;
inline constexpr uint32_t kDepthLimit = 10'000;

class Component {
 public:
  const std::string& patternString() const { return patternString_; }
  bool hasRegexpGroups() const { return hasRegexpGroups_; }
  bool matchesEverything() const { return shortcut_ == Shortcut::Everything; }

  bool matches(std::string_view input) const;
  // The groups by name, in pattern order; an unmatched optional group has no value.
  std::optional<Groups> exec(std::string_view input) const;

 private:
  friend Result<Component> compileComponent(std::string_view, EncodingCallback, const PatternOptions&);

  // Patterns that need no regular expression engine for test(): a bare "*", plain text, and plain text
  // followed by "*".
  enum class Shortcut { None, Everything, Literal, PrefixThenAnything };

  std::string patternString_;
  std::vector<std::string> names_;
  bool hasRegexpGroups_ = false;
  Shortcut shortcut_ = Shortcut::None;
  std::string literal_;
  uint32_t captureCount_ = 0;
  std::vector<bool> optionalGroups_;
  std::shared_ptr<const CompiledRegexp> regexp_;
};

Result<Component> compileComponent(std::string_view input, EncodingCallback encode,
                                   const PatternOptions& options);

// True when the component matches one of the special schemes (ftp, file, http, https, ws, wss).
bool matchesSpecialScheme(const Component& protocol);

}  // namespace halvex::url::pattern_internal
