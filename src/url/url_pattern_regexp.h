// Translates the ECMAScript regular expressions that URL patterns are made of (the "v"-flag dialect that
// browsers compile them with) into PCRE2 syntax with the same meaning, and rejects everything ECMAScript
// rejects. Translating, rather than handing the text to PCRE2 as is, matters for two reasons: the
// dialects disagree on plenty of syntax (`\H`, `\v`, `[^]`, `$`, set operations such as `[\d&&[0-1]]`),
// and PCRE2-only constructs (recursion, callouts, backtracking verbs) must never reach the engine.
// Pure functions; safe from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace halvex::url::pattern_internal {

struct TranslatedRegexp {
  std::string source;  // PCRE2 syntax, pure ASCII; compile with PCRE2_UTF | PCRE2_MATCH_UNSET_BACKREF
  size_t captureCount = 0;
  // Per capture group: whether it is directly under a quantifier that allows zero repetitions ("(x)?").
  // ECMAScript never lets such a group capture an empty string (an empty repetition is rejected and the
  // group left undefined), where PCRE2 records "", so matchers report an empty capture there as unset.
  std::vector<bool> optionalGroups;
};

// Translates a whole generated expression ("^...$").
Result<TranslatedRegexp> translateRegexp(std::string_view ecmaSource);

// Checks the body of one "(...)" group written by a pattern's author before it is embedded: its syntax,
// and the shapes that backtrack exponentially (an unbounded quantifier applied to a group that itself
// holds one, such as "(?:a+)+"; or, when `repeated` says the group itself gets a "+" or "*" modifier with
// nothing between repetitions, any unbounded quantifier inside it).
Result<void> checkAuthorRegexp(std::string_view body, bool repeated);

}  // namespace halvex::url::pattern_internal
