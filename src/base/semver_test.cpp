/*
 * Checks version parsing, printing and ordering, partly against a shared JSON file of test vectors
 * and partly against cases written here. The vector tests walk one section of the file each and
 * compare the number of entries where a shortened list could otherwise pass unnoticed. The
 * remaining tests pin the order of build metadata and the exact wording of refusals. The helpers
 * turn a bad input into a reported failure, so a test can carry on to its next case.
 */
#include "base/semver.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace halvex::base {
namespace {

// Only the major number is too large; the other two fit in 64 bits.
constexpr const char* kBeyond64Bits = "99999999999999999999999.999999999999999999.99999999999999999";

// The file is read once, on first use, and shared by the tests. A missing or malformed file gives
// a discarded value instead of an exception, which the is_object() check in the first test
// reports. Indexing this const value requires the key to exist.
const nlohmann::json& vectors() {
  static const nlohmann::json data = [] {
    std::ifstream in(std::string(HALVEX_TESTDATA_DIR) + "/semver/semver-vectors.json");
    return nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
  }();
  return data;
}

// A refused text is recorded as a failure and replaced by 0.0.0, so that the caller never
// dereferences an error result.
Version parsed(std::string_view text) {
  auto result = parseVersion(text);
  EXPECT_TRUE(result.ok()) << text << ": " << (result.ok() ? "" : result.error().message);
  return result.ok() ? *result : Version{};
}

// Turns a field of the vectors into the form Version uses: null, meaning absent, gives an empty
// list, and "rc.1" gives "rc" and "1".
std::vector<std::string> split(const nlohmann::json& field) {
  std::vector<std::string> out;
  if (field.is_null()) return out;
  std::string text = field.get<std::string>();
  std::size_t start = 0;
  while (true) {
    std::size_t dot = text.find('.', start);
    // For the last piece dot is npos, so the length is huge and substr cuts it at the end of the
    // text.
    out.push_back(text.substr(start, dot - start));
    if (dot == std::string::npos) return out;
    start = dot + 1;
  }
}

TEST(SemverVectors, EveryValidVersionParsesAndPrintsBackUnchanged) {
  ASSERT_TRUE(vectors().is_object());
  int checked = 0;
  for (const auto& entry : vectors()["valid"]) {
    std::string text = entry.get<std::string>();
    if (text == kBeyond64Bits) continue;  // see the next test
    auto result = parseVersion(text);
    ASSERT_TRUE(result.ok()) << text << ": " << result.error().message;
    // Printing back the same text shows that parsing lost nothing, neither the order of
    // identifiers nor leading zeros in build metadata.
    EXPECT_EQ(result->toString(), text);
    ++checked;
  }
  // The entry skipped above is not counted. Adding vectors to the file means raising this number.
  EXPECT_EQ(checked, 40);
}

// Numbers are 64-bit. A larger one is refused rather than wrapped or clamped, so that it can never compare
// equal to (or below) a smaller release; the updater then treats the text as "not a semantic version".
TEST(SemverVectors, AVersionNumberBeyondSixtyFourBitsIsRefusedWithAClearMessage) {
  auto result = parseVersion(kBeyond64Bits);
  ASSERT_FALSE(result.ok());
  // Parsing stops at the first number that doesn't fit, so the message names the major one.
  EXPECT_EQ(result.error().message, "value of major version number exceeds 18446744073709551615");
  // The two sides of the limit: 2^64 - 1 is accepted, and one more is refused, here in the patch
  // place.
  EXPECT_EQ(parsed("18446744073709551615.0.0").major, 18446744073709551615u);
  EXPECT_FALSE(parseVersion("0.0.18446744073709551616").ok());
}

TEST(SemverVectors, EveryInvalidVersionIsRefusedWithAMessage) {
  int checked = 0;
  for (const auto& entry : vectors()["invalid"]) {
    std::string text = entry.get<std::string>();
    auto result = parseVersion(text);
    EXPECT_FALSE(result.ok()) << text;
    if (!result.ok()) {
      EXPECT_FALSE(result.error().message.empty()) << text;
    }
    ++checked;
  }
  EXPECT_EQ(checked, 50);
}

TEST(SemverVectors, SplitVersionsYieldTheirFiveParts) {
  // Each key is a version text and its value an array of five parts: three numbers as strings,
  // then pre-release and build, either of which may be null.
  for (const auto& [text, parts] : vectors()["split"].items()) {
    Version v = parsed(text);
    EXPECT_EQ(std::to_string(v.major), parts[0].get<std::string>()) << text;
    EXPECT_EQ(std::to_string(v.minor), parts[1].get<std::string>()) << text;
    EXPECT_EQ(std::to_string(v.patch), parts[2].get<std::string>()) << text;
    EXPECT_EQ(v.prerelease, split(parts[3])) << text;
    EXPECT_EQ(v.build, split(parts[4])) << text;
  }
}

TEST(SemverVectors, TheCompareListIsStrictlyAscendingInEveryPair) {
  std::vector<Version> list;
  for (const auto& entry : vectors()["compare"]) list.push_back(parsed(entry.get<std::string>()));
  // Stops here on a short list, since the loops below would pass on an empty one.
  ASSERT_EQ(list.size(), 11u);
  for (std::size_t i = 0; i < list.size(); ++i) {
    for (std::size_t j = 0; j < list.size(); ++j) {
      // The list is in ascending order, so comparing two versions must give the same answer as
      // comparing their indexes. That covers both directions of a pair and, where i equals j,
      // equality with itself.
      EXPECT_EQ(list[i] <=> list[j], i <=> j) << list[i].toString() << " vs " << list[j].toString();
    }
  }
}

struct OrderCase {
  const char* lower;
  const char* higher;
};

// Each row isolates one rule of the order, with the parts that rank before it equal or, in the
// later rows, with the build metadata pointing the other way to show that it doesn't decide.
TEST(SemverOrder, BuildMetadataIsComparedFieldByFieldAfterEverythingElse) {
  const OrderCase cases[] = {
      {"1.0.0", "1.0.0+0"},                                           // no build ranks below any build
      {"1.0.0+build", "1.0.0+build.1"},                               // shorter list ranks lower
      {"1.0.0+2", "1.0.0+10"},                                        // numeric fields by value
      {"1.0.0+99999999999999999999", "1.0.0+100000000000000000000"},  // beyond 64 bits, still by value
      {"1.0.0+999", "1.0.0+a"},                                       // numeric below alphanumeric
      {"1.0.0+B", "1.0.0+a"},                                         // byte order
      {"1.0.0+1", "1.0.0+01"},               // same value: leading zeros break the tie
      {"1.0.0-rc.1+zzz", "1.0.0-rc.2+aaa"},  // pre-release decides before build
      {"1.0.0-rc.1+zzz", "1.0.0+aaa"},       // release above pre-release whatever the build
      {"1.0.0+zzz", "1.0.1"},                // numbers decide first
      {"1.0.0-alpha.1", "1.0.0-alpha-1"},    // "alpha" is a byte-order prefix of "alpha-1"
  };
  for (const auto& c : cases) {
    Version lower = parsed(c.lower);
    Version higher = parsed(c.higher);
    // Both directions are checked, and inequality too, because the order is written by hand while
    // equality is generated from the fields; the two could drift apart.
    EXPECT_LT(lower, higher) << c.lower << " < " << c.higher;
    EXPECT_GT(higher, lower) << c.higher << " > " << c.lower;
    EXPECT_NE(lower, higher);
  }
}

TEST(SemverOrder, EqualityIncludesBuildMetadata) {
  EXPECT_EQ(parsed("1.4.0+b7"), parsed("1.4.0+b7"));
  EXPECT_NE(parsed("1.4.0+b7"), parsed("1.4.0+b8"));
  EXPECT_NE(parsed("1.4.0+b7"), parsed("1.4.0"));
  // Equality compares the identifier texts, so "1" and "001" differ although their values match.
  // The order agrees by ranking the longer text higher.
  EXPECT_NE(parsed("1.4.0+1"), parsed("1.4.0+001"));
  EXPECT_EQ(parsed("1.4.0-rc.1+x") <=> parsed("1.4.0-rc.1+x"), std::strong_ordering::equal);
}

TEST(SemverParse, RefusalsNameTheOffendingPart) {
  // The wording depends on how far the parser got. "1.0" has read its minor number and lacks the
  // dot after it, so the minor number is named. "1.0.0+a_b" has a complete identifier "a", hence
  // "after" and not "while parsing". In the last row only the first byte of a two-byte UTF-8
  // character is shown.
  const std::pair<const char*, const char*> cases[] = {
      {"", "empty string, expected a semantic version"},
      {"v1.0.0", "unexpected character 'v' while parsing major version number"},
      {"1.0", "unexpected end of input while parsing minor version number"},
      {"1.01.0", "invalid leading zero in minor version number"},
      {"1.0.0alpha", "unexpected character 'a' after patch version number"},
      {"1.0.0 ", "unexpected character ' ' after patch version number"},
      {"1.0.0-01", "invalid leading zero in pre-release identifier"},
      {"1.0.0-a..b", "empty identifier segment in pre-release identifier"},
      {"1.0.0+", "empty identifier segment in build metadata identifier"},
      {"1.0.0+a_b", "unexpected character '_' after build metadata identifier"},
      {"1.0.0-\xc3\xa9", "unexpected character '\\xc3' while parsing pre-release identifier"},
  };
  for (const auto& [text, message] : cases) {
    auto result = parseVersion(text);
    // Must end the test on an accepted text, as error() may be called only on a failed result.
    ASSERT_FALSE(result.ok()) << text;
    EXPECT_EQ(result.error().message, message) << text;
  }
}

}  // namespace
}  // namespace halvex::base
