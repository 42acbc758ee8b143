/*
 * Checks glob compiling and matching through tables of pattern, text and expected outcome: one for
 * label mode, one for path mode and one for the leading-dot option. Each table goes through
 * expectCases, which compiles every row's pattern afresh and compares the match result. Tests that
 * try one pattern on several texts take it from compiled instead, and refused patterns are checked
 * through their error value. The tests share no state, so they can run in any order.
 */
#include "base/glob.h"

#include <gtest/gtest.h>

#include <string>

namespace halvex::base {
namespace {

struct MatchCase {
  const char* pattern;
  const char* text;
  bool matches;
};

// Callers pass well-formed patterns only; a refusal is recorded as a failure together with the
// compiler's message.
GlobPattern compiled(const char* pattern, GlobOptions options = {}) {
  auto result = GlobPattern::compile(pattern, options);
  EXPECT_TRUE(result.ok()) << pattern << ": " << (result.ok() ? "" : result.error().message);
  return std::move(result).value();
}

void expectCases(std::initializer_list<MatchCase> cases, GlobOptions options) {
  for (const auto& c : cases) {
    auto result = GlobPattern::compile(c.pattern, options);
    // A pattern that does not compile ends the table here, as there is nothing to match with. A
    // wrong match is only recorded, so later rows still run.
    ASSERT_TRUE(result.ok()) << c.pattern << ": " << result.error().message;
    EXPECT_EQ(result->matches(c.text), c.matches) << "\"" << c.pattern << "\" against \"" << c.text << "\"";
  }
}

TEST(GlobLabelMode, MatchesWholeLabelsCaseSensitively) {
  // A "]" right after "[" or "[!" is a member of the set, and a "-" just before the closing
  // bracket stands for itself. The last row has eight stars over 200 "a"s and no "b": a matcher
  // that tried every way to split the text among the stars would practically never finish. Its
  // temporary string lives until the whole call ends, so the pointer in the table stays valid.
  expectCases(
      {
          {"main", "main", true},
          {"main", "Main", false},
          {"main", "main2", false},
          {"main", "", false},
          {"main", "xmain", false},
          {"", "", true},
          {"", "main", false},
          {"*", "", true},
          {"*", "anything at all", true},
          {"main-*", "main-1", true},
          {"main-*", "main-", true},
          {"main-*", "main", false},
          {"?", "a", true},
          {"?", "", false},
          {"?", "ab", false},
          {"?", "\xc3\xa9", true},  // one character, two bytes
          {"a?c", "a/c", true},
          {"[abc]x", "bx", true},
          {"[abc]x", "dx", false},
          {"[a-c][0-9]", "c7", true},
          {"[!a-c]", "d", true},
          {"[!a-c]", "b", false},
          {"[^a-c]", "b", false},
          {"[]]", "]", true},
          {"[!]]", "]", false},
          {"[a-]", "-", true},
          {"[\\]]", "]", true},
          {"\\*", "*", true},
          {"\\*", "x", false},
          {"w\\?", "w?", true},
          {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9", true},
          {"[\xc3\xa0-\xc3\xbf]", "\xc3\xa9", true},
          {"*a*b*c*", "xxaxxbxxcxx", true},
          {"*a*b*c*", "xxaxxcxxbxx", false},
          {"a*a*a*a*a*a*a*a*b", std::string(200, 'a').c_str(), false},
      },
      {});
}

TEST(GlobLabelMode, StarCrossesSlashesQuestionMarksAndColonsInUrls) {
  // The slash before the star is literal: ".../connect/" matches with an empty star, ".../connect"
  // does not. A longer host fails as well, because the pattern's "/" after "com" meets a ".".
  GlobPattern scope = compiled("https://app.example.com/api/mail/connect/*");
  EXPECT_TRUE(scope.matches("https://app.example.com/api/mail/connect/google?x=1#y"));
  EXPECT_TRUE(scope.matches("https://app.example.com/api/mail/connect/a/b/c"));
  EXPECT_TRUE(scope.matches("https://app.example.com/api/mail/connect/"));
  EXPECT_FALSE(scope.matches("https://app.example.com/api/mail/connect"));
  EXPECT_FALSE(scope.matches("https://app.example.com.evil.test/api/mail/connect/x"));
  EXPECT_FALSE(scope.matches("mailto:someone@example.com"));
  EXPECT_TRUE(compiled("mailto:*").matches("mailto:someone@example.com"));
}

TEST(GlobPathMode, WildcardsStayInsideOneComponentAndDoubleStarSpansAny) {
  expectCases(
      {
          {"/home/*/notes.txt", "/home/ana/notes.txt", true},
          {"/home/*/notes.txt", "/home/ana/x/notes.txt", false},
          {"/home/*", "/home/ana", true},
          {"/home/*", "/home/ana/x", false},
          {"/tmp/?", "/tmp/a", true},
          {"/tmp/a?b", "/tmp/a/b", false},
          {"/tmp/a[/]b", "/tmp/a/b", false},
          {"/tmp/a[!x]b", "/tmp/a/b", false},
          {"/home/**/notes.txt", "/home/notes.txt", true},
          {"/home/**/notes.txt", "/home/ana/notes.txt", true},
          {"/home/**/notes.txt", "/home/ana/x/y/notes.txt", true},
          {"/home/**/notes.txt", "/home/ana/x/y/notes.md", false},
          {"/home/**", "/home/", true},
          {"/home/**", "/home/ana/x/y", true},
          {"/home/**", "/home", false},
          {"/home/**", "/homes/ana", false},
          {"**", "/any/where", true},
          {"**/*.txt", "a.txt", true},
          {"**/*.txt", "d/e/a.txt", true},
          {"**/*.txt", "d/e/a.md", false},
          {"/home/*/.config", "/home/ana/.config", true},
          {"/home/*", "/home/.hidden", true},
          {"/home/**/x", "/home/.hidden/x", true},
      },
      {.mode = GlobMode::Path});
}

TEST(GlobPathMode, RequiredLiteralLeadingDotHidesDotFilesFromWildcards) {
  // A set holding "." does not count as a literal dot. Under "**" the rule applies to each
  // component it spans, so "/home/a/.b/x" fails at ".b" while "b.c" passes, its dot not being the
  // first character.
  expectCases(
      {
          {"/home/*", "/home/.hidden", false},
          {"/home/?hidden", "/home/.hidden", false},
          {"/home/[.]hidden", "/home/.hidden", false},
          {"/home/.*", "/home/.hidden", true},
          {"/home/*", "/home/vis.ible", true},
          {"/home/**/x", "/home/.hidden/x", false},
          {"/home/**/x", "/home/a/.b/x", false},
          {"/home/**/x", "/home/a/b.c/x", true},
          {"/home/**", "/home/a/.b", false},
          {"/home/**", "/home/a/b", true},
          {"/home/.git/**", "/home/.git/config", true},
          {"/home/*.profile", "/home/.profile", true},
          {"*", ".profile", false},
      },
      {.mode = GlobMode::Path, .requireLiteralLeadingDot = true});
}

TEST(GlobCompile, MalformedPatternsAreRefusedAsValues) {
  // "[]" is unclosed, since its "]" is taken as a member of the set.
  const std::pair<const char*, GlobMode> cases[] = {
      {"[abc", GlobMode::LabelOrUrl}, {"[", GlobMode::LabelOrUrl},     {"[!", GlobMode::LabelOrUrl},
      {"[]", GlobMode::LabelOrUrl},   {"[z-a]", GlobMode::LabelOrUrl}, {"main\\", GlobMode::LabelOrUrl},
      {"[a\\", GlobMode::LabelOrUrl}, {"/a/**b", GlobMode::Path},      {"/a/b**", GlobMode::Path},
      {"/a/***/b", GlobMode::Path},   {"[abc", GlobMode::Path},
  };
  for (const auto& [pattern, mode] : cases) {
    auto result = GlobPattern::compile(pattern, {.mode = mode});
    ASSERT_FALSE(result.ok()) << pattern;
    EXPECT_NE(result.error().message.find(pattern), std::string::npos) << result.error().message;
  }
  EXPECT_EQ(GlobPattern::compile("[z-a]").error().message,
            "invalid glob pattern \"[z-a]\": character range out of order");
  // Outside Path mode a double star is just a star.
  EXPECT_TRUE(compiled("/a/**b").matches("/a/x/yb"));
}

TEST(GlobPattern, LongPatternsBeyondInlineStorageStillMatch) {
  // 400 wildcards, well past the 127 tokens that are matched without allocating.
  std::string pattern;
  std::string text;
  for (int i = 0; i < 200; ++i) {
    pattern += "?*";
    text += "ab";
  }
  GlobPattern glob = compiled(pattern.c_str());
  EXPECT_TRUE(glob.matches(text));
  // Each of the 200 "?" needs a character of its own, so 199 characters are one too few even with
  // every star empty.
  EXPECT_FALSE(glob.matches(text.substr(0, 199)));
  EXPECT_EQ(glob.text(), pattern);
}

}  // namespace
}  // namespace halvex::base
