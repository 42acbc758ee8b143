/*
 * Pins down the selection rules with small in-memory manifests and literal version texts, without
 * any network or files. Two helpers build the inputs: version() parses a text and records a
 * failure if it is invalid, and staticManifest() derives each entry's URL and signature from its
 * key. An assertion on either value therefore shows which key was chosen. Error texts are compared
 * in full, so rewording a message means changing these tests too.
 */
#include "release/selection.h"

#include <gtest/gtest.h>

namespace halvex::release {
namespace {

base::Version version(std::string_view text) {
  auto parsed = base::parseVersion(text);
  EXPECT_TRUE(parsed.ok()) << text;
  // EXPECT_TRUE does not stop the test, so a default version is returned instead of dereferencing
  // a failed result.
  return parsed.ok() ? *parsed : base::Version{};
}

TEST(ReleaseSelection, the_version_rule_offers_only_newer_releases_unless_downgrades_are_allowed) {
  struct Case {
    const char* release;
    bool allowDowngrades;
    bool offered;
  };
  // Each release is compared with the current version 1.2.3. "1.2.3+build7" counts as newer even
  // without downgrades, so the ordering has to take build metadata into account. The equal version
  // "1.2.3" is refused in both modes.
  const Case cases[] = {
      {"1.2.3", false, false},      {"1.2.4", false, true},  {"1.2.3-beta", false, false},
      {"1.3.0", false, true},       {"1.2.2", false, false}, {"1.2.3+build7", false, true},
      {"1.2.2", true, true},        {"1.2.3", true, false},  {"1.2.3-beta", true, true},
      {"1.2.3+build7", true, true}, {"2.0.0", true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isOffered(version(c.release), version("1.2.3"), c.allowDowngrades), c.offered)
        << c.release << " allowDowngrades=" << c.allowDowngrades;
  }
}

TEST(ReleaseSelection, version_encoding_escapes_plus_controls_and_non_ascii_bytes) {
  EXPECT_EQ(encodeVersionForUrl("1.4.0+build7"), "1.4.0%2Bbuild7");
  EXPECT_EQ(encodeVersionForUrl("1.4.0-rc.1"), "1.4.0-rc.1");
  // The input is 'a', two control bytes, the two UTF-8 bytes of one accented letter, a space and a
  // slash. The space and the slash come through unescaped.
  EXPECT_EQ(encodeVersionForUrl(std::string("a\x01\x7f\xc3\xa9 /", 7)), "a%01%7F%C3%A9 /");
}

TEST(ReleaseSelection, url_variables_are_replaced_in_both_their_encoded_and_literal_forms) {
  // The version is given already encoded. Its "%2B" must appear unchanged in the result, not
  // escaped again as "%252B".
  UrlVariables variables{"1.4.0%2Bb7", "linux", "x86_64", "app"};
  EXPECT_EQ(substituteUrlVariables("https://h/%7B%7Btarget%7D%7D/%7B%7Barch%7D%7D/"
                                   "%7B%7Bcurrent_version%7D%7D?kind={{bundle_type}}&v={{current_version}}",
                                   variables),
            "https://h/linux/x86_64/1.4.0%2Bb7?kind=app&v=1.4.0%2Bb7");
  // An endpoint without placeholders comes back as it was.
  EXPECT_EQ(substituteUrlVariables("https://h/latest.json", variables), "https://h/latest.json");
}

ReleaseManifest staticManifest(std::initializer_list<std::string> keys) {
  ReleaseManifest manifest;
  // Makes the platforms present even for an empty key list, which is what sends selectAsset() down
  // the static path.
  manifest.platforms.emplace();
  for (const std::string& key : keys) {
    manifest.platforms->emplace(key,
                                PlatformEntry{*url::parse("https://h/" + key + ".tar.gz"), "sig-" + key});
  }
  return manifest;
}

TEST(ReleaseSelection, a_static_manifest_prefers_the_key_with_the_package_kind_then_falls_back) {
  auto both = selectAsset(staticManifest({"linux-x86_64", "linux-x86_64-app"}), std::nullopt, "linux",
                          "x86_64", "app");
  ASSERT_TRUE(both.ok()) << both.error().message;
  EXPECT_EQ(both->signature, "sig-linux-x86_64-app");

  auto fallback =
      selectAsset(staticManifest({"linux-x86_64", "darwin-x86_64"}), std::nullopt, "linux", "x86_64", "app");
  ASSERT_TRUE(fallback.ok()) << fallback.error().message;
  EXPECT_EQ(fallback->url.href(), "https://h/linux-x86_64.tar.gz");

  // Only a key for another system is present, so both lookups miss. The message lists the two keys
  // in the order they were tried.
  auto neither = selectAsset(staticManifest({"darwin-x86_64"}), std::nullopt, "linux", "x86_64", "app");
  ASSERT_FALSE(neither.ok());
  EXPECT_EQ(
      neither.error().message,
      "None of the fallback platforms `[\"linux-x86_64-app\", \"linux-x86_64\"]` were found in the response "
      "`platforms` object");
}

TEST(ReleaseSelection, a_custom_target_uses_only_its_own_key) {
  auto found =
      selectAsset(staticManifest({"linux-x86_64", "beta"}), std::string("beta"), "linux", "x86_64", "app");
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(found->signature, "sig-beta");

  // "linux-x86_64" would match the ordinary lookup, so this failure shows that a custom target
  // does not fall back to it.
  auto missing = selectAsset(staticManifest({"linux-x86_64"}), std::string("beta"), "linux", "x86_64", "app");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message, "the platform `beta` was not found in the response `platforms` object");
}

TEST(ReleaseSelection, a_dynamic_manifest_uses_its_top_level_url_and_signature) {
  // The platforms stay unset, so the target, architecture and package kind passed below play no
  // part in the result.
  ReleaseManifest manifest;
  manifest.url = *url::parse("https://h/app.tar.gz");
  manifest.signature = "sig";
  auto asset = selectAsset(manifest, std::nullopt, "linux", "x86_64", "app");
  ASSERT_TRUE(asset.ok());
  EXPECT_EQ(asset->url.href(), "https://h/app.tar.gz");
  EXPECT_EQ(asset->signature, "sig");
}

}  // namespace
}  // namespace halvex::release
