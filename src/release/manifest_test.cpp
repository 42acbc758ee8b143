/*
 * Checks manifest reading from raw text to typed release, and the RFC 3339 check that its
 * publication date goes through. Most cases run both passes through read() or readError() and
 * compare the whole error text, since those texts are shown to users; the decoding tests call
 * parseManifestBody directly, so that a failure can only come from the JSON pass. The tests share
 * no state and need no files.
 */
#include "release/manifest.h"

#include <gtest/gtest.h>

#include "release/rfc3339.h"

namespace halvex::release {
namespace {

// Chains the two passes as one call; an error of either comes back unchanged, so a caller cannot
// tell from the type which pass failed.
Result<ReleaseManifest> read(std::string_view body) {
  auto document = parseManifestBody(body);
  if (!document) return document.error();
  return readManifest(*document);
}

// If the body is read after all, the EXPECT records the failure and the empty string makes the
// caller's comparison fail too, without asking a successful result for its error.
std::string readError(std::string_view body) {
  auto manifest = read(body);
  EXPECT_FALSE(manifest.ok()) << body;
  return manifest.ok() ? "" : manifest.error().message;
}

TEST(Manifest, a_static_manifest_is_read_with_every_field) {
  auto manifest = read(R"({
    "version": "v1.5.0", "notes": "Faster", "pub_date": "2026-12-01T10:00:00Z", "extra": 1,
    "platforms": {
      "linux-x86_64": {"url": "https://h/a.tar.gz", "signature": "c2ln"},
      "darwin-x86_64": {"url": "https://h/b.tar.gz", "signature": "c2ln", "size": 3}
    }})");
  // The streamed message is evaluated only when the assertion fails, so error() is not called on a
  // good result.
  ASSERT_TRUE(manifest.ok()) << manifest.error().message;
  EXPECT_EQ(manifest->version.toString(), "1.5.0");
  EXPECT_EQ(manifest->notes, "Faster");
  EXPECT_EQ(manifest->pubDate, "2026-12-01T10:00:00Z");
  ASSERT_TRUE(manifest->platforms.has_value());
  EXPECT_EQ(manifest->platforms->size(), 2u);
  EXPECT_EQ(manifest->platforms->at("linux-x86_64").url.href(), "https://h/a.tar.gz");
  // A member with no typed field is still found in `raw`, which holds the whole document.
  EXPECT_EQ(manifest->raw["extra"], 1);
}

// The third body shows that the prefix is removed in a loop: "vv1.2.3" loses one "v" per round
// until "1.2.3" is left.
TEST(Manifest, v_prefixed_versions_and_the_name_key_mean_the_same_release) {
  for (const char* body : {R"({"version": "1.2.3", "url": "https://h/a", "signature": "s"})",
                           R"({"version": "v1.2.3", "url": "https://h/a", "signature": "s"})",
                           R"({"version": "vv1.2.3", "url": "https://h/a", "signature": "s"})",
                           R"({"name": "v1.2.3", "url": "https://h/a", "signature": "s"})"}) {
    auto manifest = read(body);
    ASSERT_TRUE(manifest.ok()) << body << ": " << manifest.error().message;
    EXPECT_EQ(manifest->version.toString(), "1.2.3") << body;
  }
}

TEST(Manifest, reading_reports_what_makes_the_release_unreadable) {
  struct Case {
    const char* body;
    const char* error;
  };
  // Each body has one defect. `version` and `name` count as one field, so giving both is a
  // duplicate, reported under `version`. The first two bodies have no platforms and therefore need
  // both url and signature at the top level.
  const Case cases[] = {
      {R"({"version": "1.0.0", "signature": "s"})", "the `url` field was not set on the updater response"},
      {R"({"version": "1.0.0", "url": "https://h/a"})",
       "the `signature` field was not set on the updater response"},
      {R"({"url": "https://h/a", "signature": "s"})", "missing field `version`"},
      {R"({"version": "1.0.0", "name": "1.0.0", "url": "https://h/a", "signature": "s"})",
       "duplicate field `version`"},
      {R"({"version": "1.0.0", "version": "1.0.1", "url": "https://h/a", "signature": "s"})",
       "duplicate field `version`"},
      {R"({"version": "1.0.0", "platforms": {"x": {"url": "https://h/a", "signature": "s", "signature": "t"}}})",
       "duplicate field `signature`"},
      {R"({"version": 1, "url": "https://h/a", "signature": "s"})",
       "invalid type: integer `1`, expected a string"},
      {R"({"version": "1.0.0", "pub_date": "yesterday", "url": "https://h/a", "signature": "s"})",
       "invalid value for `pub_date`: the input does not match the RFC 3339 date-time format"},
      {R"({"version": "1.0.0", "platforms": []})", "invalid type: sequence, expected a map"},
      {R"([1, 2])", "invalid type: sequence, expected struct RemoteRelease"},
  };
  for (const Case& c : cases) EXPECT_EQ(readError(c.body), c.error) << c.body;
}

// The Linux entry is complete in both bodies, yet the defect in the Windows entry wins, because
// entries are read before anything selects a platform.
TEST(Manifest, a_bad_entry_for_another_platform_makes_the_whole_manifest_unreadable) {
  EXPECT_EQ(readError(R"({"version": "1.0.0", "platforms": {
      "linux-x86_64": {"url": "https://h/a", "signature": "s"},
      "windows-x86_64": {"url": "https://h/b"}}})"),
            "missing field `signature`");
  std::string badUrl = readError(R"({"version": "1.0.0", "platforms": {
      "linux-x86_64": {"url": "https://h/a", "signature": "s"},
      "windows-x86_64": {"url": "no url", "signature": "s"}}})");
  // The expected text comes from the URL parser itself: the test pins that its error is passed on
  // as it is, not how it is worded.
  EXPECT_EQ(badUrl, url::parse("no url").error().message);
}

TEST(Manifest, a_version_that_is_not_semantic_fails_with_the_version_parser_text) {
  EXPECT_EQ(readError(R"({"version": "v1.2", "url": "https://h/a", "signature": "s"})"),
            base::parseVersion("1.2").error().message);
}

// The typed map and `raw` must agree on which duplicate survives, as both are built from the same
// document.
TEST(Manifest, a_platform_given_twice_keeps_its_last_entry_and_both_must_be_well_formed) {
  auto manifest = read(R"({"version": "1.0.0", "platforms": {
      "darwin-x86_64": {"url": "https://h/first", "signature": "s"},
      "darwin-x86_64": {"url": "https://h/last", "signature": "s"}}})");
  ASSERT_TRUE(manifest.ok()) << manifest.error().message;
  EXPECT_EQ(manifest->platforms->at("darwin-x86_64").url.href(), "https://h/last");
  EXPECT_EQ(manifest->raw["platforms"]["darwin-x86_64"]["url"], "https://h/last");

  // The later, complete entry cannot rescue the first one: the missing signature ends the reading
  // before the second entry is reached.
  EXPECT_EQ(readError(R"({"version": "1.0.0", "platforms": {
      "darwin-x86_64": {"url": "https://h/first"},
      "darwin-x86_64": {"url": "https://h/last", "signature": "s"}}})"),
            "missing field `signature`");
}

// A repeated name is an error only for a field the reader looks up, and `x` is not one of them.
TEST(Manifest, unknown_keys_may_repeat_and_are_ignored) {
  auto manifest = read(R"({"version": "1.0.0", "x": 1, "x": 2, "url": "https://h/a", "signature": "s"})");
  EXPECT_TRUE(manifest.ok());
}

TEST(Manifest, a_body_that_is_not_json_fails_with_a_decoding_error_and_its_position) {
  auto document = parseManifestBody("{\n  \"version\": nope\n}");
  ASSERT_FALSE(document.ok());
  EXPECT_TRUE(document.error().message.starts_with("error decoding response body: syntax error"))
      << document.error().message;
  EXPECT_TRUE(document.error().message.ends_with(" at line 2 column 15")) << document.error().message;
}

TEST(Manifest, a_decoding_error_quotes_at_most_the_first_bytes_of_the_token_it_stopped_in) {
  // An unterminated string as long as the manifest bound allows; "é" puts a two-byte character across the
  // cut.
  const std::string body = "{\"version\": \"" + std::string(38, 'a') + "\u00e9" + std::string(1000000, 'b');
  // The token is the opening quote, 38 letters, then "é" at offsets 39 and 40. The limit of 40
  // bytes falls on its second byte, so the whole character is dropped. The column is the byte
  // count of the body: 13 + 38 + 2 + 1000000 = 1000053.
  auto long_token = parseManifestBody(body);
  ASSERT_FALSE(long_token.ok());
  EXPECT_EQ(
      long_token.error().message,
      "error decoding response body: syntax error while parsing value - invalid string: missing closing "
      "quote; last read: '\"" +
          std::string(38, 'a') + "...' at line 1 column 1000053");

  // Four token bytes are under the limit, so the token is quoted whole and gets no "...".
  auto short_token = parseManifestBody("{\"version\": \"1.0");
  ASSERT_FALSE(short_token.ok());
  EXPECT_EQ(
      short_token.error().message,
      "error decoding response body: syntax error while parsing value - invalid string: missing closing "
      "quote; last read: '\"1.0' at line 1 column 16");
}

TEST(Manifest, deep_nesting_is_refused_before_it_is_built) {
  std::string deep =
      "{\"version\": \"1.0.0\", \"x\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
  auto document = parseManifestBody(deep);
  ASSERT_FALSE(document.ok());
  EXPECT_EQ(document.error().message, "error decoding response body: recursion limit exceeded");

  // The counterpart that must pass: 120 arrays inside the outer object make 121 levels, which the
  // depth limit still admits.
  std::string shallow =
      "{\"version\": \"1.0.0\", \"x\": " + std::string(120, '[') + std::string(120, ']') + "}";
  EXPECT_TRUE(parseManifestBody(shallow).ok());
}

TEST(Rfc3339, dates_are_checked_component_by_component) {
  struct Case {
    const char* text;
    const char* error;  // nullptr: valid
  };
  // Neighbouring values mark the borders: 29 February passes in 2024 but not in 2025, second 60
  // passes but hour 24 does not. The separator may be "T", "t" or a space, a fraction needs at
  // least one digit, and an offset is required.
  const Case cases[] = {
      {"2026-12-01T10:00:00Z", nullptr},
      {"2026-12-01t10:00:00.123456z", nullptr},
      {"2024-02-29 23:59:60+05:30", nullptr},
      {"2026-12-01T10:00:00-00:00", nullptr},
      {"2025-02-29T10:00:00Z", "the `day` component is out of range"},
      {"2026-13-01T10:00:00Z", "the `month` component is out of range"},
      {"2026-12-01T24:00:00Z", "the `hour` component is out of range"},
      {"2026-12-01T10:00:00+24:00", "the `offset hour` component is out of range"},
      {"2026-12-01T10:00:00", "the input does not match the RFC 3339 date-time format"},
      {"2026-12-01T10:00:00.Z", "the input does not match the RFC 3339 date-time format"},
      {"2026-12-01T10:00:00Zjunk", "unexpected trailing characters"},
  };
  for (const Case& c : cases) {
    auto result = validateRfc3339(c.text);
    if (c.error == nullptr) {
      EXPECT_TRUE(result.ok()) << c.text << ": " << result.error().message;
    } else {
      // ASSERT leaves the test here, so the cases after a wrongly accepted date are not run.
      ASSERT_FALSE(result.ok()) << c.text;
      EXPECT_EQ(result.error().message, c.error) << c.text;
    }
  }
}

}  // namespace
}  // namespace halvex::release
