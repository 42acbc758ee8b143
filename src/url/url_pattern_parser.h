// The URL pattern string parser and its two generators: the part list of one component, the regular
// expression (in ECMAScript syntax, as the standard writes it) with its group-name list, and the
// normalised pattern string. Pure functions; safe from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace halvex::url::pattern_internal {

enum class PartType { FixedText, Regexp, SegmentWildcard, FullWildcard };
enum class PartModifier { None, Optional, ZeroOrMore, OneOrMore };

// Strings are UTF-8 and already passed through the component's encoding callback.
struct Part {
  PartType type = PartType::FixedText;
  std::string value;  // fixed text, or the regexp body for PartType::Regexp
  PartModifier modifier = PartModifier::None;
  std::string name;
  std::string prefix;
  std::string suffix;
};

// delimiter: the code point a segment wildcard stops at ("/" for paths, "." for hosts, none otherwise);
// prefix: the code point that a ":name" may absorb as its prefix ("/" for paths).
struct PatternOptions {
  std::string delimiter;
  std::string prefix;
  bool ignoreCase = false;
};

// Canonicalises a piece of fixed text for one component; fails on text the component cannot hold.
using EncodingCallback = Result<std::string> (*)(std::string_view);

Result<std::vector<Part>> parsePatternString(std::string_view input, const PatternOptions& options,
                                             EncodingCallback encode);

struct GeneratedRegexp {
  std::string source;              // "^...$" in ECMAScript syntax
  std::vector<std::string> names;  // group name of capture group i + 1
};
GeneratedRegexp generateRegexp(const std::vector<Part>& parts, const PatternOptions& options);
std::string generatePatternString(const std::vector<Part>& parts, const PatternOptions& options);

std::string segmentWildcardRegexp(const PatternOptions& options);
inline constexpr std::string_view kFullWildcardRegexp = ".*";

std::string escapeRegexpString(std::string_view input);
std::string escapePatternString(std::string_view input);

}  // namespace halvex::url::pattern_internal
