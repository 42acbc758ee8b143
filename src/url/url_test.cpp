#include "url/url.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halvex::url {
namespace {

Url mustParse(std::string_view input, const Url* base = nullptr) {
  auto url = parse(input, base);
  EXPECT_TRUE(url.ok()) << input;
  return url.ok() ? *url : Url();
}

TEST(Url, AWorkspaceUrlSplitsIntoTheUrlApiComponents) {
  const Url url = mustParse("https://user:pw@App.Example.com:8443/app/inbox?tab=inbox#top");
  EXPECT_EQ(url.href(), "https://user:pw@app.example.com:8443/app/inbox?tab=inbox#top");
  EXPECT_EQ(url.protocol(), "https:");
  EXPECT_EQ(url.scheme(), "https");
  EXPECT_EQ(url.username(), "user");
  EXPECT_EQ(url.password(), "pw");
  EXPECT_EQ(url.host(), "app.example.com:8443");
  EXPECT_EQ(url.hostname(), "app.example.com");
  EXPECT_EQ(url.port(), "8443");
  EXPECT_EQ(url.portNumber(), 8443);
  EXPECT_EQ(url.pathname(), "/app/inbox");
  EXPECT_EQ(url.search(), "?tab=inbox");
  EXPECT_EQ(url.hash(), "#top");
  EXPECT_EQ(url.query(), "tab=inbox");
  EXPECT_EQ(url.fragment(), "top");
  EXPECT_EQ(url.origin(), "https://app.example.com:8443");
  EXPECT_TRUE(url.hasHost());
  EXPECT_FALSE(url.hasOpaquePath());
}

TEST(Url, AnEmptyQueryOrFragmentIsKeptInTheHrefButReadsAsEmpty) {
  const Url url = mustParse("https://example.com/?#");
  EXPECT_EQ(url.href(), "https://example.com/?#");
  EXPECT_EQ(url.search(), "");
  EXPECT_EQ(url.hash(), "");
  EXPECT_EQ(url.query(), "");
  EXPECT_EQ(url.fragment(), "");
  const Url bare = mustParse("https://example.com/");
  EXPECT_EQ(bare.query(), std::nullopt);
  EXPECT_EQ(bare.fragment(), std::nullopt);
}

TEST(Url, ARelativeReferenceReplacesTheLastPathSegmentOfItsBase) {
  const Url app = mustParse("https://app.example.com/app");
  EXPECT_EQ(mustParse("settings", &app).href(), "https://app.example.com/settings");
  EXPECT_EQ(mustParse("../a/./b?x#y", &app).href(), "https://app.example.com/a/b?x#y");
  EXPECT_EQ(mustParse("//other.example/", &app).href(), "https://other.example/");
  EXPECT_EQ(mustParse("?q", &app).href(), "https://app.example.com/app?q");
}

TEST(Url, MalformedInputIsAFailureValueWithAReason) {
  const std::vector<std::pair<std::string, const char*>> cases = {
      {"", "a relative URL needs a base URL"},
      {"app/inbox", "a relative URL needs a base URL"},
      {"https://", "missing host"},
      {"https://user@/", "missing host"},
      {"https://exa mple.com/", "invalid host"},
      {"https://[::1/", "invalid host"},
      {"https://256.256.256.256/", "invalid host"},
      {"https://example.com:65536/", "port out of range"},
      {"https://example.com:80a/", "invalid port"},
      {"http://a\xC3", "invalid host"},  // truncated UTF-8 in a domain
  };
  for (const auto& [input, reason] : cases) {
    auto url = parse(input);
    ASSERT_FALSE(url.ok()) << input << " parsed as " << url->href();
    EXPECT_EQ(url.error().message, std::string("invalid URL: ") + reason) << input;
  }
}

TEST(Url, HostsAreNormalisedToTheirCanonicalForms) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"http://0x7f.1/", "127.0.0.1"},
      {"http://2130706433/", "127.0.0.1"},
      {"http://0177.0.0.01./", "127.0.0.1"},
      {"http://[0:0:0:0:0:0:0:1]/", "[::1]"},
      {"http://[1:0:0:2:0:0:0:3]/", "[1:0:0:2::3]"},
      {"http://[::ffff:192.168.0.1]/", "[::ffff:c0a8:1]"},
      {"http://B\u00FCcher.example/", "xn--bcher-kva.example"},
      {"http://%41.example/", "a.example"},
      {"foo://Opaque%20Host/", "Opaque%20Host"},
  };
  for (const auto& [input, hostname] : cases) EXPECT_EQ(mustParse(input).hostname(), hostname) << input;
}

TEST(Url, InternationalDomainsAreMappedAndCheckedByUts46) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"http://\u00C9XAMPLE.com/", "xn--xample-9ua.com"},             // mapped to lower case
      {"http://fa\u00DF.de/", "xn--fa-hia.de"},                       // sharp s kept (non-transitional)
      {"http://\u2603.example/", "xn--n3h.example"},                  // a symbol UTS #46 allows
      {"http://b\u00FCcher\u3002example/", "xn--bcher-kva.example"},  // ideographic full stop
  };
  for (const auto& [input, hostname] : cases) EXPECT_EQ(mustParse(input).hostname(), hostname) << input;
  EXPECT_FALSE(parse("http://\u0661a.example/").ok());   // bidi rule: no label starts with a digit
  EXPECT_FALSE(parse("http://a\u200Db.example/").ok());  // a joiner outside its context
  EXPECT_FALSE(parse("http://\u00AD/").ok());            // maps to nothing: an empty host
}

TEST(Url, OriginsAreEqualOnlyForTheSameSchemeHostAndPort) {
  const Url app = mustParse("https://app.example.com/app");
  EXPECT_TRUE(sameOrigin(app, mustParse("https://app.example.com:443/other?q#f")));
  EXPECT_TRUE(sameOrigin(app, mustParse("https://user:pw@APP.example.com/")));
  EXPECT_FALSE(sameOrigin(app, mustParse("http://app.example.com/app")));
  EXPECT_FALSE(sameOrigin(app, mustParse("https://app.example.com:8443/app")));
  EXPECT_FALSE(sameOrigin(app, mustParse("https://evil.app.example.com/app")));
  EXPECT_FALSE(sameOrigin(app, mustParse("https://app.example.com.evil/app")));
  EXPECT_TRUE(sameOrigin(app, mustParse("blob:https://app.example.com/uuid")));
}

TEST(Url, OpaqueOriginsAreNeverEqualNotEvenToThemselves) {
  for (const char* input :
       {"data:text/plain,hi", "file:///etc/passwd", "bridge://localhost/x", "blob:data:x"}) {
    const Url url = mustParse(input);
    EXPECT_EQ(url.origin(), "null") << input;
    EXPECT_FALSE(sameOrigin(url, url)) << input;
  }
}

TEST(Url, PercentDecodingTurnsEscapesIntoBytesAndKeepsEverythingElse) {
  EXPECT_EQ(percentDecode("%41%62c"), "Abc");
  EXPECT_EQ(percentDecode("caf%C3%A9"), "caf\xC3\xA9");
  EXPECT_EQ(percentDecode("%zz%4%"), "%zz%4%");
  EXPECT_EQ(percentDecode("a%00b"), std::string("a\0b", 3));
  EXPECT_EQ(percentDecode("%2541"), "%41");  // decoded once, not twice
}

TEST(Url, SchemesKnowTheirSpecialnessAndDefaultPort) {
  EXPECT_TRUE(isSpecialScheme("file"));
  EXPECT_TRUE(isSpecialScheme("wss"));
  EXPECT_FALSE(isSpecialScheme("bridge"));
  EXPECT_FALSE(isSpecialScheme("HTTP"));
  EXPECT_EQ(defaultPort("ftp"), 21);
  EXPECT_EQ(defaultPort("ws"), 80);
  EXPECT_EQ(defaultPort("https"), 443);
  EXPECT_EQ(defaultPort("file"), std::nullopt);
}

TEST(Url, UserinfoSettersEncodeTheirValueAndAreIgnoredWithoutAHost) {
  Url url = mustParse("https://example.com/");
  url.setUsername("a b@c");
  url.setPassword("p:w");
  EXPECT_EQ(url.href(), "https://a%20b%40c:p%3Aw@example.com/");
  url.setUsername("");
  url.setPassword("");
  EXPECT_EQ(url.href(), "https://example.com/");
  for (const char* input : {"file:///tmp/x", "mailto:someone@example.com", "foo:///x"}) {
    Url hostless = mustParse(input);
    hostless.setUsername("user");
    EXPECT_EQ(hostless.href(), input);
  }
}

TEST(UrlStateOverride, APortIsReadUpToTheFirstNonDigitAndTheDefaultPortIsDropped) {
  Url url = mustParse("https://example.com/");
  ASSERT_TRUE(parseWithStateOverride("8080abc", url, ParserState::Port).ok());
  EXPECT_EQ(url.href(), "https://example.com:8080/");
  ASSERT_TRUE(parseWithStateOverride("443", url, ParserState::Port).ok());
  EXPECT_EQ(url.portNumber(), std::nullopt);
  EXPECT_FALSE(parseWithStateOverride("99999", url, ParserState::Port).ok());
  EXPECT_FALSE(parseWithStateOverride("x", url, ParserState::Port).ok());
  EXPECT_EQ(url.href(), "https://example.com/");
}

TEST(UrlStateOverride, AHostnameIsCanonicalisedAndMayNotCarryAPort) {
  Url url = mustParse("https://dummy.invalid/");
  ASSERT_TRUE(parseWithStateOverride("EXAMPLE.com", url, ParserState::Hostname).ok());
  EXPECT_EQ(url.hostname(), "example.com");
  EXPECT_FALSE(parseWithStateOverride("example.com:80", url, ParserState::Hostname).ok());
  EXPECT_FALSE(parseWithStateOverride("exa mple", url, ParserState::Hostname).ok());
  EXPECT_EQ(url.href(), "https://example.com/");
}

TEST(UrlStateOverride, PathQueryAndFragmentStatesEncodeTheirComponent) {
  Url url = mustParse("https://dummy.invalid/");
  ASSERT_TRUE(parseWithStateOverride("/a b/../c", url, ParserState::PathStart).ok());
  EXPECT_EQ(url.pathname(), "/c");  // replaces the dummy's "/" rather than appending to it
  ASSERT_TRUE(parseWithStateOverride("/a b", url, ParserState::PathStart).ok());
  EXPECT_EQ(url.pathname(), "/a%20b");
  Url query = mustParse("https://dummy.invalid/?");
  ASSERT_TRUE(parseWithStateOverride("a b#'c", query, ParserState::Query).ok());
  EXPECT_EQ(query.query(), "a%20b%23%27c");  // "#" belongs to the query when it is parsed alone
  Url fragment = mustParse("https://dummy.invalid/#");
  ASSERT_TRUE(parseWithStateOverride("a b`", fragment, ParserState::Fragment).ok());
  EXPECT_EQ(fragment.fragment(), "a%20b%60");
  Url opaque = mustParse("data:");
  ASSERT_TRUE(parseWithStateOverride("text/plain,\x01 x", opaque, ParserState::OpaquePath).ok());
  EXPECT_EQ(opaque.pathname(), "text/plain,%01 x");
}

TEST(UrlStateOverride, ASchemeChangeKeepsSpecialnessOrLeavesTheUrlAlone) {
  Url url = mustParse("http://example.com:443/");
  ASSERT_TRUE(parseWithStateOverride("https:", url, ParserState::SchemeStart).ok());
  EXPECT_EQ(url.href(), "https://example.com/");
  ASSERT_TRUE(parseWithStateOverride("foo:", url, ParserState::SchemeStart).ok());
  EXPECT_EQ(url.href(), "https://example.com/");
  EXPECT_FALSE(parseWithStateOverride("1http:", url, ParserState::SchemeStart).ok());
}

TEST(UrlStateOverride, StatesForTheOtherKindOfPathAreRefused) {
  Url opaque = mustParse("mailto:someone@example.com");
  EXPECT_FALSE(parseWithStateOverride("example.com", opaque, ParserState::Host).ok());
  EXPECT_FALSE(parseWithStateOverride("/x", opaque, ParserState::PathStart).ok());
  Url hierarchical = mustParse("https://example.com/a");
  EXPECT_FALSE(parseWithStateOverride("x", hierarchical, ParserState::OpaquePath).ok());
  EXPECT_FALSE(parseWithStateOverride("x", hierarchical, ParserState::Relative).ok());  // no base to use
  EXPECT_EQ(opaque.href(), "mailto:someone@example.com");
  EXPECT_EQ(hierarchical.href(), "https://example.com/a");
}

TEST(UrlStateOverride, AnEmptyRecordTakesAPathAsItsOnlyComponent) {
  Url url;
  EXPECT_EQ(url.href(), ":");
  ASSERT_TRUE(parseWithStateOverride("a/b", url, ParserState::PathStart).ok());
  EXPECT_EQ(url.href(), ":/a/b");
  EXPECT_EQ(url.pathname(), "/a/b");
  EXPECT_FALSE(url.hasHost());
}

}  // namespace
}  // namespace halvex::url
