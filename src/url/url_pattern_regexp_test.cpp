// The ECMAScript-to-PCRE2 translation: where the two dialects disagree, the translated expression must
// behave as a browser's "v"-flag expression does, and ECMAScript-invalid syntax must be refused.
#include "url/url_pattern_regexp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// pcre2.h needs the code unit width defined before it is included. With 8, the unsuffixed names
// used below, such as pcre2_compile, stand for the 8-bit functions, which suits the UTF-8
// std::string subjects.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace halvex::url::pattern_internal {
namespace {

// Compiles the translation the way components do and reports whether it matches the whole subject.
std::optional<bool> matchesWhole(const std::string& ecma, const std::string& subject) {
  // The non-capturing group keeps a top-level "|" between the anchors: "a|b" without it would
  // become "^a|b$", which also matches "ax". Being non-capturing, it leaves the numbering of the
  // expression's own groups alone.
  auto translated = translateRegexp("^(?:" + ecma + ")$");
  // A refusal is an empty optional, not false, so a case that expects no match cannot pass merely
  // because its expression was rejected.
  if (!translated) return std::nullopt;
  int error = 0;
  PCRE2_SIZE offset = 0;
  // PCRE2_MATCH_UNSET_BACKREF gives ECMAScript's meaning to a back reference to a group that has
  // not taken part: it matches the empty string instead of failing.
  pcre2_code* code = pcre2_compile(
      reinterpret_cast<PCRE2_SPTR>(translated->source.data()), translated->source.size(),
      PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_MATCH_UNSET_BACKREF, &error, &offset, nullptr);
  if (code == nullptr) return std::nullopt;
  pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
  const int rc =
      pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0, data, nullptr);
  pcre2_match_data_free(data);
  pcre2_code_free(code);
  // pcre2_match returns a negative code for errors as well as for no match, so both read as false
  // here.
  return rc >= 0;
}

TEST(UrlPatternRegexp, dialect_differences_follow_ecmascript) {
  struct Case {
    std::string regexp;
    std::string subject;
    bool matches;
  };
  // Escapes pass through C++ first: "\\v" is a backslash and a "v" for the translator, while "\v"
  // is the vertical tab byte itself. In "[^[a-z]--b]" the negation covers the whole subtraction,
  // so "b", which was taken out of a-z, matches.
  const std::vector<Case> cases = {
      {"a$", "a\n", false},  // "$" is the end of input, not "before a final newline"
      {"\\v", "\v", true},   // vertical tab, not PCRE2's vertical-space class
      {"\\v", "\n", false},
      {".", "\xE2\x80\xA8", false},  // "." stops at U+2028
      {".", "\r", false},
      {"\\s", "\xE3\x80\x80", true},  // U+3000 is ECMAScript white space
      {"\\s", "\xEF\xBB\xBF", true},  // so is U+FEFF
      {"[^]", "x", true},             // any character
      {"[]", "", false},              // nothing at all
      {"[\\d&&[0-1]]", "1", true},    // intersection
      {"[\\d&&[0-1]]", "3", false},
      {"[[a-z]--[aeiou]]", "b", true},  // subtraction
      {"[[a-z]--[aeiou]]", "e", false},
      {"[^[a-z]--b]", "b", true},
      {"[\\q{abc|d}x]", "abc", true},  // class strings
      {"\\u{1F6B2}", "\xF0\x9F\x9A\xB2", true},
      {"\\uD83D\\uDEB2", "\xF0\x9F\x9A\xB2", true},  // surrogate pair escape
      {"\\p{Script=Greek}+", "\xCE\xB1\xCE\xB2", true},
      {"(?<x>a)\\k<x>", "aa", true},
      {"\\w", "\xC3\xA9", false},  // \w stays ASCII
      {"\\cJ", "\n", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(matchesWhole(c.regexp, c.subject), std::optional<bool>(c.matches)) << c.regexp;
  }
}

// PCRE2 itself accepts several of these, such as "\h" and "(?R)", so the check is on the
// translator's own result and nothing is compiled.
TEST(UrlPatternRegexp, syntax_outside_ecmascript_is_refused) {
  for (const char* regexp : {"\\H",
                             "\\h",
                             "\\R",
                             "\\K",
                             "\\Qa\\E",
                             "\\a",
                             "\\e",
                             "\\z",
                             "\\A",
                             "\\C",
                             "(?R)",
                             "(?1)",
                             "(?i)a",
                             "(?|a)",
                             "(?>a)",
                             "(?#c)",
                             "a{,2}",
                             "a{2,1}",
                             "a**",
                             "{",
                             "}",
                             "]",
                             "[a-]",
                             "[a&&&b]",
                             "[a--]",
                             "[z-a]",
                             "\\00",
                             "\\x1",
                             "\\u12",
                             "\\uD800",
                             "\\p{Foo=Bar}",
                             "\\k<nope>",
                             "(?<a>x)(?<a>y)",
                             "^*",
                             "(?=a)*",
                             "\\c1",
                             "\\-"}) {
    EXPECT_FALSE(translateRegexp(regexp).ok()) << regexp;
  }
}

TEST(UrlPatternRegexp, backtracking_hazards_in_author_groups_are_refused) {
  EXPECT_FALSE(checkAuthorRegexp("(?:a+)+", false).ok());
  EXPECT_FALSE(checkAuthorRegexp("(?:a|b*)*c", false).ok());
  EXPECT_FALSE(checkAuthorRegexp("(?:x{2,})+", false).ok());
  // The body has a single quantifier; it is refused because the flag says the group repeats too,
  // as in "(\d+)+". The same body passes below with the flag off.
  EXPECT_FALSE(checkAuthorRegexp("\\d+", true).ok());
  EXPECT_TRUE(checkAuthorRegexp("(?:ab)+", false).ok());
  // Nesting alone is no ground for refusal: the inner quantifier stops at 3, whereas "x{2,}" above
  // has no upper bound.
  EXPECT_TRUE(checkAuthorRegexp("(?:a{1,3})+", false).ok());
  EXPECT_TRUE(checkAuthorRegexp("\\d+", false).ok());
  EXPECT_TRUE(checkAuthorRegexp("\\d{1,4}", true).ok());
}

TEST(UrlPatternRegexp, optional_groups_are_marked_so_an_empty_capture_reads_as_unset) {
  auto translated = translateRegexp("^(a*)?(b*)(c)*$");
  // ASSERT leaves the test on failure, so the lines below never dereference a failed result.
  ASSERT_TRUE(translated.ok());
  EXPECT_EQ(translated->captureCount, 3u);
  // Only a quantifier on the group itself counts: "(a*)?" and "(c)*" may repeat zero times, while
  // the star of "(b*)" is inside, so that group always takes part and may capture "".
  EXPECT_EQ(translated->optionalGroups, (std::vector<bool>{true, false, true}));
}

}  // namespace
}  // namespace halvex::url::pattern_internal
