// Behaviour of UrlPattern beyond the shared conformance data: hostile patterns, the pre-parsed-URL fast
// path the capability policy uses, the constructor string parser, and sharing across threads.
#include "url/url_pattern.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace halvex::url {
namespace {

using testing::HasSubstr;

// The capability policy's defaults: no or empty search/hash -> "*", no/empty/"/" pathname -> "*".
Result<UrlPattern> policyPattern(std::string_view text) {
  auto init = parseConstructorString(text);
  if (!init) return init.error();
  auto wildcardIfEmpty = [](std::optional<std::string>& field, bool slashToo) {
    if (!field || field->empty() || (slashToo && *field == "/")) field = "*";
  };
  wildcardIfEmpty(init->search, false);
  wildcardIfEmpty(init->hash, false);
  wildcardIfEmpty(init->pathname, true);
  return UrlPattern::create(*init);
}

Url parsed(std::string_view text) {
  auto url = parse(text);
  EXPECT_TRUE(url.ok()) << text;
  return url.ok() ? *url : Url();
}

TEST(UrlPatternHostile, malformed_and_dangerous_patterns_fail_to_compile_with_a_reason) {
  struct Case {
    std::string pattern;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"https://example.com/(foo", "unbalanced"},
      {"https://example.com/{foo", "not closed"},
      {"https://example.com/foo)", ""},  // a lone ")" is a plain character, so this one compiles
      {"https://example.com/((?R))", "invalid group"},
      {"https://example.com/(\\H)", "invalid escape"},
      {"https://example.com/((?i)a)", "invalid group"},
      {"https://example.com/([a-z)", "unterminated character class"},
      {"https://example.com/((?:a+)+b)", "exponential"},
      {"https://example.com/((?:a*)*)", "exponential"},
      {"https://example.com/x(\\d+)+", "exponential"},
      {"https://example.com/(\\d+)+", ""},  // "/" separates the repetitions
      {"https://example.com/((?<=a+)b)", "lookbehind"},
      {"https://example.com/:id/:id", "used twice"},
      {"https://example.com/(a{2,1})", "out of order"},
      {"https://example.com/(\\2)", "backreference"},
      {"https://example.com/(café)", "ASCII"},
      {"https://example.com/:", "name"},
      {"https://example.com/foo\\", "backslash"},
      {"https://exa mple.com/", "hostname"},
  };
  for (const Case& c : cases) {
    auto pattern = UrlPattern::create(c.pattern);
    if (c.reason.empty()) {
      EXPECT_TRUE(pattern.ok()) << c.pattern;
      continue;
    }
    ASSERT_FALSE(pattern.ok()) << c.pattern;
    EXPECT_THAT(pattern.error().message, HasSubstr(c.reason)) << c.pattern;
  }
}

TEST(UrlPatternHostile, deeply_nested_groups_fail_instead_of_exhausting_the_stack) {
  const std::string deep =
      "https://example.com/(" + std::string(5000, '(') + "?:a" + std::string(5000, ')') + ")";
  EXPECT_FALSE(UrlPattern::create(deep).ok());
  std::string nestedGroups = "https://example.com/(";
  for (int i = 0; i < 5000; ++i) nestedGroups += "(?:";
  nestedGroups += "a" + std::string(5000, ')') + ")";
  auto pattern = UrlPattern::create(nestedGroups);
  ASSERT_FALSE(pattern.ok());
  EXPECT_THAT(pattern.error().message, HasSubstr("nested too deeply"));
}

TEST(UrlPatternHostile, a_match_that_backtracks_without_end_is_cut_off_as_no_match) {
  // Overlapping alternatives pass the compile-time check but backtrack exponentially on a near miss.
  auto pattern = UrlPattern::create("https://example.com/((?:a|a)*b)");
  ASSERT_TRUE(pattern.ok()) << pattern.error().message;
  const std::string nearMiss = "https://example.com/" + std::string(40, 'a') + "c";
  EXPECT_FALSE(pattern->test(nearMiss));
  EXPECT_FALSE(pattern->exec(nearMiss).has_value());
  EXPECT_TRUE(pattern->test("https://example.com/aaab"));
}

TEST(UrlPatternHostile, unparsable_inputs_are_no_match) {
  auto pattern = UrlPattern::create("https://example.com/*");
  ASSERT_TRUE(pattern.ok());
  for (std::string_view input :
       {"", "not a url", "https://", "https://exa mple.com/", "\xff\xfe://x", "//x"}) {
    EXPECT_FALSE(pattern->test(input)) << input;
    EXPECT_FALSE(pattern->exec(input).has_value()) << input;
  }
  EXPECT_FALSE(pattern->test("/path", "not a base"));
  UrlPatternInit badPort;
  badPort.port = "99999";
  EXPECT_FALSE(pattern->test(badPort));
}

TEST(UrlPatternPolicy, constructor_string_splits_a_host_only_pattern) {
  auto init = parseConstructorString("https://127.0.0.1:8443");
  ASSERT_TRUE(init.ok()) << init.error().message;
  EXPECT_EQ(init->protocol, "https");
  EXPECT_EQ(init->hostname, "127.0.0.1");
  EXPECT_EQ(init->port, "8443");
  EXPECT_EQ(init->pathname, std::nullopt);
  EXPECT_EQ(init->search, std::nullopt);
  EXPECT_EQ(init->hash, std::nullopt);

  auto withPath = parseConstructorString("https://example.com/x?q#h");
  ASSERT_TRUE(withPath.ok());
  EXPECT_EQ(withPath->pathname, "/x");
  EXPECT_EQ(withPath->search, "q");
  EXPECT_EQ(withPath->hash, "h");
  EXPECT_EQ(withPath->port, "");
}

TEST(UrlPatternPolicy, constructor_string_needs_a_protocol_or_a_base) {
  auto relative = parseConstructorString("/books/:id");
  ASSERT_FALSE(relative.ok());
  EXPECT_THAT(relative.error().message, HasSubstr("base URL"));
  auto withBase = parseConstructorString("/books/:id", "https://example.com");
  ASSERT_TRUE(withBase.ok());
  EXPECT_EQ(withBase->pathname, "/books/:id");
  EXPECT_EQ(withBase->baseURL, "https://example.com");
}

TEST(UrlPatternPolicy, both_policy_patterns_match_the_same_workspace_urls_and_refuse_near_misses) {
  const std::string host = "127.0.0.1:8443";
  auto bare = policyPattern("https://" + host);
  auto slashStar = policyPattern("https://" + host + "/*");
  ASSERT_TRUE(bare.ok()) << bare.error().message;
  ASSERT_TRUE(slashStar.ok()) << slashStar.error().message;
  struct Case {
    std::string url;
    bool matches;
  };
  const std::vector<Case> cases = {
      {"https://127.0.0.1:8443/", true},
      {"https://127.0.0.1:8443/mail/inbox?folder=1#msg-42", true},
      {"https://127.0.0.1:8443/api/mail/connect/google", true},
      {"https://user:secret@127.0.0.1:8443/", true},
      {"http://127.0.0.1:8443/", false},
      {"https://127.0.0.1:8444/", false},
      {"https://127.0.0.1/", false},
      {"https://127.0.0.2:8443/", false},
      {"wss://127.0.0.1:8443/", false},
  };
  for (const Case& c : cases) {
    const Url url = parsed(c.url);
    EXPECT_EQ(bare->test(url), c.matches) << c.url;
    EXPECT_EQ(slashStar->test(url), c.matches) << c.url;
    EXPECT_EQ(bare->test(c.url), c.matches) << c.url;
  }
}

TEST(UrlPatternPolicy, a_named_host_pattern_refuses_other_subdomains_and_lookalikes) {
  auto pattern = policyPattern("https://workspace.example.com");
  ASSERT_TRUE(pattern.ok());
  EXPECT_TRUE(pattern->test(parsed("https://workspace.example.com/inbox")));
  EXPECT_TRUE(pattern->test(parsed("https://WORKSPACE.example.com./inbox")) ==
              pattern->test("https://WORKSPACE.example.com./inbox"));
  EXPECT_FALSE(pattern->test(parsed("https://evil.workspace.example.com/")));
  EXPECT_FALSE(pattern->test(parsed("https://workspace.example.com.evil.net/")));
  EXPECT_FALSE(pattern->test(parsed("https://workspace.example.com:444/")));
}

TEST(UrlPatternPolicy, the_parsed_url_fast_path_agrees_with_the_string_path) {
  const std::vector<std::string> patterns = {
      "https://example.com/books/:id", "https://*.example.com/*",  "https://example.com/*\\?q=:q",
      "http{s}?://example.com:8080/*", "https://example.com/#top", "https://example.com/(\\d+)",
      "https://u::p@example.com/*",
  };
  const std::vector<std::string> urls = {
      "https://example.com/books/12", "https://a.example.com/x",
      "https://example.com/?q=1",     "http://example.com:8080/y",
      "https://example.com/#top",     "https://example.com/42",
      "https://u:p@example.com/z",    "https://example.com/books/12/extra",
  };
  for (const std::string& text : patterns) {
    auto pattern = UrlPattern::create(text);
    ASSERT_TRUE(pattern.ok()) << text << ": " << pattern.error().message;
    for (const std::string& url : urls) {
      EXPECT_EQ(pattern->test(parsed(url)), pattern->test(url)) << text << " against " << url;
    }
  }
}

TEST(UrlPatternMatch, exec_reports_named_groups_and_leaves_an_unmatched_optional_group_unset) {
  auto pattern = UrlPattern::create("https://:sub.example.com/books/:id/:page?");
  ASSERT_TRUE(pattern.ok()) << pattern.error().message;
  auto result = pattern->exec("https://shop.example.com/books/12");
  ASSERT_TRUE(result.has_value());
  using Groups = std::vector<std::pair<std::string, std::optional<std::string>>>;
  EXPECT_EQ(result->hostname.groups, (Groups{{"sub", "shop"}}));
  EXPECT_EQ(result->pathname.input, "/books/12");
  EXPECT_EQ(result->pathname.groups, (Groups{{"id", "12"}, {"page", std::nullopt}}));
  EXPECT_FALSE(pattern->hasRegExpGroups());
  EXPECT_TRUE(UrlPattern::create("https://example.com/(\\d+)")->hasRegExpGroups());
}

TEST(UrlPatternMatch, ignore_case_applies_to_path_search_and_hash_only) {
  auto pattern = UrlPattern::create("https://example.com/Foo?Bar#Baz", std::nullopt, UrlPatternOptions{true});
  ASSERT_TRUE(pattern.ok());
  EXPECT_TRUE(pattern->test("https://EXAMPLE.com/fOO?bar#BAZ"));
  EXPECT_TRUE(pattern->test(parsed("https://example.com/FOO?BAR#baz")));
  auto strict = UrlPattern::create("https://example.com/Foo");
  EXPECT_FALSE(strict->test(parsed("https://example.com/foo")));
}

TEST(UrlPatternSharing, copies_outlive_the_original_and_threads_match_concurrently) {
  std::optional<UrlPattern> copy;
  {
    auto original = UrlPattern::create("https://example.com/items/:id(\\d+)");
    ASSERT_TRUE(original.ok());
    copy = *original;
  }
  const Url hit = parsed("https://example.com/items/123");
  const Url miss = parsed("https://example.com/items/abc");
  std::vector<std::thread> threads;
  threads.reserve(4);
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        if (!copy->test(hit) || copy->test(miss)) ++failures[t];
        auto result = copy->exec("https://example.com/items/" + std::to_string(i));
        if (!result || result->pathname.groups.at(0).second != std::to_string(i)) ++failures[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace halvex::url
