/*
 * Checks how remote patterns are widened and matched, that local and remote contexts stay apart,
 * and how label globs treat whole labels. The pattern cases run through a table: each row compiles
 * a pattern, parses a page URL into a remote origin and compares the answer of matches with the
 * expected one.
 */
#include "app/policy/grant.h"

#include <gtest/gtest.h>

#include <string>

namespace halvex::policy {
namespace {

CallOrigin remotePage(const std::string& text) {
  auto parsed = url::parse(text);
  EXPECT_TRUE(parsed.ok()) << text;
  return CallOrigin::remote(std::move(parsed).value());
}

// One row: whether a context compiled from pattern is expected to match a call from page.
struct PatternCase {
  const char* pattern;
  const char* page;
  bool matches;
};

// Without a path (or with "/"), a query or a fragment the pattern covers all of them; a component it does
// give is matched as written.
TEST(GrantContext, RemotePatternsWidenMissingOrEmptyPathQueryAndFragment) {
  // The false rows mark the limits. "/app" is not a prefix, so "/app/inbox" fails; a given query
  // must match, so "x=2" fails against "x=1", while a missing fragment still admits "#any". A
  // different port or scheme, a subdomain and a longer host name all fail.
  const PatternCase cases[] = {
      {"https://work.halvex.test", "https://work.halvex.test/", true},
      {"https://work.halvex.test", "https://work.halvex.test/app/inbox", true},
      {"https://work.halvex.test", "https://work.halvex.test/app?folder=2", true},
      {"https://work.halvex.test", "https://work.halvex.test/app?x#message-1", true},
      {"https://work.halvex.test/", "https://work.halvex.test/deep/path?q#f", true},
      {"https://work.halvex.test/*", "https://work.halvex.test/deep/path?q#f", true},
      {"https://work.halvex.test/*", "https://work.halvex.test/", true},
      {"https://work.halvex.test?#", "https://work.halvex.test/a?b#c", true},
      {"https://work.halvex.test/app", "https://work.halvex.test/app?x=1#y", true},
      {"https://work.halvex.test/app", "https://work.halvex.test/app/inbox", false},
      {"https://work.halvex.test/app?x=1", "https://work.halvex.test/app?x=2", false},
      {"https://work.halvex.test/app?x=1", "https://work.halvex.test/app?x=1#any", true},
      {"https://work.halvex.test/app#top", "https://work.halvex.test/app#bottom", false},
      {"https://work.halvex.test", "https://work.halvex.test:8443/", false},
      {"https://work.halvex.test", "http://work.halvex.test/", false},
      {"https://work.halvex.test", "https://mail.work.halvex.test/", false},
      {"https://work.halvex.test", "https://work.halvex.test.evil.example/", false},
      {"https://127.0.0.1:8443", "https://127.0.0.1:8443/app?x", true},
      {"https://127.0.0.1:8443", "https://127.0.0.1/app", false},
  };
  for (const auto& c : cases) {
    auto context = GrantContext::remote(c.pattern);
    ASSERT_TRUE(context.ok()) << c.pattern << ": " << context.error().message;
    EXPECT_FALSE(context->isLocal());
    EXPECT_EQ(context->patternText(), c.pattern);
    EXPECT_EQ(context->matches(remotePage(c.page)), c.matches) << c.pattern << " against " << c.page;
  }
}

TEST(GrantContext, LocalAndRemoteNeverMatchEachOther) {
  auto remote = GrantContext::remote("https://work.halvex.test");
  ASSERT_TRUE(remote.ok());
  GrantContext local = GrantContext::local();
  EXPECT_TRUE(local.isLocal());
  EXPECT_EQ(local.patternText(), "");
  EXPECT_TRUE(local.matches(CallOrigin::local()));
  // This page would match the remote pattern above, so it is the local context alone that turns it
  // down.
  EXPECT_FALSE(local.matches(remotePage("https://work.halvex.test/app")));
  EXPECT_FALSE(remote->matches(CallOrigin::local()));
}

TEST(GrantContext, APatternThatDoesNotCompileIsAnError) {
  // An unclosed group, a space in the host, and a path with no scheme or host to belong to.
  for (const char* pattern :
       {"https://work.halvex.test/(", "https://exa mple.com", "/relative/without/base"}) {
    EXPECT_FALSE(GrantContext::remote(pattern).ok()) << pattern;
  }
}

TEST(CommandGrant, LabelPatternsMatchTheWholeLabelCaseSensitively) {
  CommandGrant grant;
  grant.windows = *compileLabelPatterns({"main"});
  EXPECT_TRUE(grant.matchesLabels("main", "anything"));
  // The web view is labelled "main" here, yet no case matches: window patterns are not tried on
  // web view labels, and the grant has no web view patterns.
  for (const char* label : {"Main", "main2", "", "xmain", "MAIN"}) {
    EXPECT_FALSE(grant.matchesLabels(label, "main")) << label;
  }
  // The valid "main" does not rescue the list.
  EXPECT_FALSE(compileLabelPatterns({"main", "[unclosed"}).ok());
}

}  // namespace
}  // namespace halvex::policy
