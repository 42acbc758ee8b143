/*
 * Exercises the scope from JSON values to decisions, so most tests cover decoding, glob matching
 * and application rules together. `scopeOf` builds the scope, and the tests then ask `urlAllowed`,
 * `urlToOpen` or `pathAllowed` about single requests. Tests of malformed entries call
 * `decodeScopeEntry` directly, because there a failure is the expected result. The URL tests
 * separate two levels: `urlAllowed` judges the text exactly as given, while `urlToOpen` normalises
 * it first.
 */
#include "services/opener/scope.h"

#include <gtest/gtest.h>

namespace halvex::opener {
namespace {

using Json = nlohmann::json;

// An empty optional, meaning a request that names no application; this differs from one naming an
// empty string.
const std::optional<std::string> kNoChoice;

// A decoding failure is recorded and gives an empty scope, so the test goes on without reading a
// missing value. That scope refuses everything, so a later expectation of a refusal would still
// hold; the recorded failure is what marks the test as failed. The default decoding knows no
// base-directory variables.
Scope scopeOf(std::vector<Json> allow, std::vector<Json> deny = {}, const ScopeDecoding& decoding = {}) {
  auto scope = decodeScope({std::move(allow), std::move(deny)}, decoding);
  EXPECT_TRUE(scope) << scope.error().message;
  return scope ? std::move(*scope) : Scope{};
}

TEST(ApplicationRules, each_rule_accepts_exactly_its_requests) {
  const std::optional<std::string> firefox = "firefox";
  const std::optional<std::string> other = "chromium";
  // The three flags are the expected answers to a request without an application, one with
  // "firefox" and one with "chromium".
  struct Case {
    Json app;
    bool none, withFirefox, withOther;
  };
  const std::vector<Case> cases = {
      {nullptr, true, false, false},
      {true, true, true, true},
      {false, false, false, false},
      {"firefox", false, true, false},
  };
  for (const Case& c : cases) {
    Json entry = {{"url", "*"}};
    // A null in the table stands for leaving the key out. An explicit null is checked separately
    // after the loop.
    if (!c.app.is_null()) entry["app"] = c.app;
    Scope scope = scopeOf({entry});
    EXPECT_EQ(urlAllowed(scope, "https://a.example/", kNoChoice), c.none) << c.app;
    EXPECT_EQ(urlAllowed(scope, "https://a.example/", firefox), c.withFirefox) << c.app;
    EXPECT_EQ(urlAllowed(scope, "https://a.example/", other), c.withOther) << c.app;
  }
  // An absent rule and an explicit null are the same default rule.
  EXPECT_FALSE(urlAllowed(scopeOf({{{"url", "*"}, {"app", nullptr}}}), "x", firefox));
}

TEST(UrlScope, the_built_in_mail_connect_scope_allows_those_pages_and_nothing_else) {
  Scope scope = scopeOf({{{"url", "https://app.halvexre.com/api/mail/connect/*"}}});
  for (const char* url :
       {"https://app.halvexre.com/api/mail/connect/google", "https://app.halvexre.com/api/mail/connect/",
        "https://app.halvexre.com/api/mail/connect/microsoft/start?state=a:b/c#frag"}) {
    EXPECT_TRUE(urlAllowed(scope, url, kNoChoice)) << url;
  }
  // `urlAllowed` compares text without parsing it, so an upper-case host or a leading space is
  // enough to miss the pattern. The look-alike host fails because the pattern has a slash directly
  // after the host name, where this address continues with a dot.
  for (const char* url :
       {"https://app.halvexre.com/api/mail/connect",  // no slash after the prefix
        "https://app.halvexre.com/api/mail/other", "http://app.halvexre.com/api/mail/connect/x",
        "https://APP.halvexre.com/api/mail/connect/x",  // case-sensitive
        "https://app.halvexre.com.evil.example/api/mail/connect/x", "mailto:a@b.example", "tel:+123",
        " https://app.halvexre.com/api/mail/connect/x"}) {
    EXPECT_FALSE(urlAllowed(scope, url, kNoChoice)) << url;
  }
  std::string withNul = "https://app.halvexre.com/api/mail/connect/x";
  // The text is built in steps because a string made from one literal with a NUL inside would stop
  // at the NUL. The part before it would be allowed on its own, so the refusal comes from the NUL.
  withNul += '\0';
  withNul += "y";
  EXPECT_FALSE(urlAllowed(scope, withNul, kNoChoice))
      << "a text with a NUL would reach the browser cut short";
  // The entry has no `app`, so the default rule applies and naming an application refuses even an
  // address that matches the glob.
  EXPECT_FALSE(urlAllowed(scope, "https://app.halvexre.com/api/mail/connect/x", std::string("firefox")));
  EXPECT_FALSE(urlAllowed(scope, "https://app.halvexre.com/api/mail/connect/x", std::string("inAppBrowser")))
      << "inAppBrowser takes part in the check like any name";
}

TEST(UrlScope, the_address_judged_and_opened_is_the_parsers_serialisation) {
  // The deny glob lies inside the allowed prefix, so ".../connect/blocked/x" matches both lists
  // and is refused by the deny entry. The case that ends in "/../blocked" is different: its two
  // steps up remove "x" and "connect", which leaves "/api/mail/blocked", outside the allow glob.
  Scope scope = scopeOf({{{"url", "https://app.halvexre.com/api/mail/connect/*"}}},
                        {{{"url", "https://app.halvexre.com/api/mail/connect/blocked*"}}});
  struct Case {
    const char* url;
    const char* opened;  // nullptr: refused, "Not allowed to open url {url}"
  };
  // Three steps up from ".../connect/" remove "connect", "mail" and "api", so "account/delete"
  // lands at the root of the host. The raw text of such an address still begins with the allowed
  // prefix, and matching it unparsed would let it through. Scheme and host are lower-cased and the
  // default port 443 is dropped, so the upper-case case is allowed here although `urlAllowed`
  // alone would refuse it. In the case with "@", the text before that sign is user information and
  // the host is what follows.
  const Case cases[] = {
      // Allowed today and already in normal form: handed over unchanged.
      {"https://app.halvexre.com/api/mail/connect/google",
       "https://app.halvexre.com/api/mail/connect/google"},
      {"https://app.halvexre.com/api/mail/connect/", "https://app.halvexre.com/api/mail/connect/"},
      {"https://app.halvexre.com/api/mail/connect/microsoft/start?state=a:b/c&x=%20y#frag",
       "https://app.halvexre.com/api/mail/connect/microsoft/start?state=a:b/c&x=%20y#frag"},
      // Dot segments, however written, step out of the scope once resolved.
      {"https://app.halvexre.com/api/mail/connect/../../../account/delete", nullptr},
      {"https://app.halvexre.com/api/mail/connect/%2e%2e/%2E%2E/%2e%2E/account/delete", nullptr},
      {"https://app.halvexre.com/api/mail/connect/.%2e/.%2e/.%2e/account/delete", nullptr},
      {R"(https://app.halvexre.com/api/mail/connect\..\..\..\account\delete)", nullptr},
      {R"(https://app.halvexre.com/api/mail/connect/..\..\..\account/delete)", nullptr},
      {"https://app.halvexre.com/api/mail/connect/x/../../../account/delete", nullptr},
      {"https://app.halvexre.com/api/mail/connect/x/%2e%2e/../blocked", nullptr},
      // Steps that stay inside are resolved, and the resolved address is what opens.
      {"https://app.halvexre.com/api/mail/connect/x/../google",
       "https://app.halvexre.com/api/mail/connect/google"},
      {"https://app.halvexre.com/api/mail/connect/./%2e/google",
       "https://app.halvexre.com/api/mail/connect/google"},
      {R"(https://app.halvexre.com/api/mail/connect\google)",
       "https://app.halvexre.com/api/mail/connect/google"},
      {"https://app.halvexre.com/api/mail/connect/a b", "https://app.halvexre.com/api/mail/connect/a%20b"},
      {"HTTPS://APP.halvexre.com:443/api/mail/connect/x", "https://app.halvexre.com/api/mail/connect/x"},
      // Dots in the query or fragment are not path steps.
      {"https://app.halvexre.com/api/mail/connect/x?next=../../account",
       "https://app.halvexre.com/api/mail/connect/x?next=../../account"},
      // Not addresses, or other places.
      {"https://app.halvexre.com/api/mail/connect/%2e%2e", nullptr},
      {"https://app.halvexre.com/api/mail/connect/blocked/x", nullptr},
      {"https://app.halvexre.com/api/mail/other", nullptr},
      {"https://app.halvexre.com.evil.example/api/mail/connect/x", nullptr},
      {"https://app.halvexre.com@evil.example/api/mail/connect/x", nullptr},
      {"/api/mail/connect/x", nullptr},
      {"https://[::1/api/mail/connect/x", nullptr},
      {"mailto:a@b.example", nullptr},
  };
  for (const Case& c : cases) {
    Result<std::string> opened = urlToOpen(scope, c.url, kNoChoice);
    if (c.opened == nullptr) {
      // The streamed `*opened` is evaluated only when the assertion fails, which is exactly when
      // an address is present to be read.
      ASSERT_FALSE(opened.ok()) << c.url << " -> " << *opened;
      EXPECT_EQ(opened.error().message, std::string("Not allowed to open url ") + c.url);
    } else {
      ASSERT_TRUE(opened.ok()) << c.url;
      EXPECT_EQ(*opened, c.opened);
    }
  }
  // The same address opens without an application, so this refusal comes from the rule alone, and
  // the message gains the application's name.
  EXPECT_EQ(
      urlToOpen(scope, "https://app.halvexre.com/api/mail/connect/x", std::string("firefox")).error().message,
      "Not allowed to open url https://app.halvexre.com/api/mail/connect/x with firefox");
}

TEST(UrlScope, a_matching_deny_entry_wins_and_entries_of_the_other_kind_take_no_part) {
  Scope scope = scopeOf({{{"url", "https://*"}}, {{"path", "/tmp/*"}}},
                        {{{"url", "https://*.evil.example/*"}}, {{"path", "*"}}});
  EXPECT_TRUE(urlAllowed(scope, "https://good.example/x", kNoChoice));
  EXPECT_FALSE(urlAllowed(scope, "https://a.evil.example/x", kNoChoice));
  // A deny entry whose rule does not accept the request does not refuse it.
  Scope ruled = scopeOf({{{"url", "*"}, {"app", true}}}, {{{"url", "*"}, {"app", "firefox"}}});
  EXPECT_TRUE(urlAllowed(ruled, "https://x.example/", std::string("chromium")));
  EXPECT_FALSE(urlAllowed(ruled, "https://x.example/", std::string("firefox")));
  // Path entries are not URL entries: "/tmp/*" allows no URL, "*" denies none.
  EXPECT_FALSE(urlAllowed(scopeOf({{{"path", "*"}}}), "https://x.example/", kNoChoice));
}

TEST(PathScope, path_entries_match_whole_components_of_absolute_paths) {
  // `*` stays within one component while `**` spans several, which is why "/srv/a/b/c" passes and
  // "Documents/sub/report.pdf" does not.
  Scope scope = scopeOf({{{"path", "/home/u/Documents/*"}}, {{"path", "/srv/**"}}});
  EXPECT_TRUE(pathAllowed(scope, "/home/u/Documents/report.pdf", kNoChoice));
  EXPECT_FALSE(pathAllowed(scope, "/home/u/Documents/sub/report.pdf", kNoChoice)) << "* stops at /";
  EXPECT_FALSE(pathAllowed(scope, "/home/u/Documents/.secret", kNoChoice)) << "a leading dot is literal";
  EXPECT_TRUE(pathAllowed(scope, "/srv/a/b/c", kNoChoice));
  EXPECT_FALSE(pathAllowed(scope, "/home/u/other", kNoChoice));
  // As a URL glob, "*" would match this text, slashes included, so the refusal is due only to the
  // kind of entry.
  EXPECT_FALSE(pathAllowed(scopeOf({{{"url", "*"}}}), "/home/u/Documents/x", kNoChoice));

  // The pattern has the same shape as the one that refused ".secret" above. Only the flag differs,
  // and with it off `*` may match the leading dot.
  Scope dots =
      scopeOf({{{"path", "/home/u/*"}}}, {}, {.requireLiteralLeadingDot = false, .baseDirectories = {}});
  EXPECT_TRUE(pathAllowed(dots, "/home/u/.profile", kNoChoice));
}

TEST(PathScope, a_leading_variable_names_a_base_directory_taken_literally) {
  ScopeDecoding decoding;
  decoding.baseDirectories = [](std::string_view name) -> std::optional<std::string> {
    // The directory deliberately contains glob characters. Left unescaped, "[1]" would match "1"
    // and "*" would match "x", so "/home/a1x/notes.txt" would be allowed by the first entry.
    if (name == "HOME") return "/home/a[1]*";
    return std::nullopt;
  };
  // The first entry shows that the `*` after the variable still works as a glob. The second has no
  // slash, so the variable is the whole pattern and matches the directory itself.
  Scope scope = scopeOf({{{"path", "$HOME/*.txt"}}, {{"path", "$HOME"}}}, {}, decoding);
  EXPECT_TRUE(pathAllowed(scope, "/home/a[1]*/notes.txt", kNoChoice));
  EXPECT_TRUE(pathAllowed(scope, "/home/a[1]*", kNoChoice));
  EXPECT_FALSE(pathAllowed(scope, "/home/a1x/notes.txt", kNoChoice))
      << "glob characters of the directory are literal";

  // An unknown variable fails the entry instead of being kept as literal text, and the message
  // quotes both the name and the full pattern.
  auto unknown = decodeScopeEntry({{"path", "$NOWHERE/x"}}, decoding);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().message, "unknown base directory `$NOWHERE` in the scope path `$NOWHERE/x`");
}

TEST(ScopeEntries, malformed_values_are_refused) {
  // A bare string is not shorthand for a URL entry. An object with neither key gets the same
  // expected form in its message, whereas a wrong type inside a known key names that key.
  const std::vector<std::pair<Json, std::string>> cases = {
      {"https://*", "invalid type: string \"https://*\", expected a scope entry with a `url` or a `path`"},
      {{{"app", true}}, "invalid type: map, expected a scope entry with a `url` or a `path`"},
      {{{"url", 5}}, "invalid type: integer `5`, expected a string for field `url`"},
      {{{"url", "*"}, {"app", 1}},
       "invalid type: integer `1`, expected a boolean or an application name for field `app`"},
  };
  for (const auto& [value, message] : cases) {
    auto entry = decodeScopeEntry(value, {});
    ASSERT_FALSE(entry) << value;
    EXPECT_EQ(entry.error().message, message);
  }
  // This value has the right types and fails only when the glob is compiled, so just the failure
  // is checked, not its text.
  EXPECT_FALSE(decodeScopeEntry({{"url", "[unclosed"}}, {}));
}

TEST(ScopeErrors, refusals_name_the_target_and_the_application) {
  EXPECT_EQ(urlRefused("mailto:a@b.example", std::nullopt).message,
            "Not allowed to open url mailto:a@b.example");
  EXPECT_EQ(urlRefused("https://x/", std::string("firefox")).message,
            "Not allowed to open url https://x/ with firefox");
  EXPECT_EQ(pathRefused("/etc/passwd", std::nullopt).message, "Not allowed to open path /etc/passwd");
  // The target is quoted as passed in: the relative "a.txt" is neither resolved nor checked on the
  // way into the message.
  EXPECT_EQ(pathRefused("a.txt", std::string("gedit")).message, "Not allowed to open path a.txt with gedit");
}

}  // namespace
}  // namespace halvex::opener
