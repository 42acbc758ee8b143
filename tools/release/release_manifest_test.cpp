/*
 * Tests buildManifest with real keys, files and signatures made in a temporary directory, without
 * running the command-line tool. The fixture supplies a request that should succeed; tests then
 * spoil one part of it and look for the matching error. Two tests check the JSON of good requests,
 * two go through tables of refusals, and the last covers the clock text.
 */
#include "release/release_manifest.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "release/errors.h"
#include "release/key_pair.h"
#include "release/rfc3339.h"
#include "release/signer.h"
#include "release/test_support.h"

namespace halvex::release {
namespace {

using testing::TempDir;
using testing::writeFile;
using updater::testing::base64;

// The key and archive are made anew for each test, so the key id differs from run to run and no
// test may rely on its value.
class Manifest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto generated = generateKeyPair();
    ASSERT_TRUE(generated.ok());
    key = *generated;
    archive = dir.path() / "Halvex-1.5.0.tar.gz";
    writeFile(archive, "release archive bytes");
  }

  // Signs the archive as it is on disk at this moment. If signing fails, the test is marked as
  // failed and an empty text is returned, so the caller can go on.
  std::string signature(std::string_view comment, const SecretKey& with) const {
    auto text = signFile(with, archive, comment);
    EXPECT_TRUE(text.ok());
    return text.ok() ? *text : "";
  }

  // Everything is valid except, where a test wants it, the signed comment. The signature is real
  // for any comment, so a comment without a version or with an old one gets past the cryptographic
  // check and fails on the version alone.
  ManifestRequest request(std::string_view comment) const {
    return ManifestRequest{.version = *base::parseVersion("1.5.0"),
                           .notes = "Faster start.\nNew icon.",
                           .pubDate = "2024-05-01T08:00:00Z",
                           .url = "https://downloads.example/Halvex-1.5.0.tar.gz",
                           .archive = archive,
                           .signatureText = signature(comment, key),
                           .publicKeyText = encodePublicKeyFile(key.publicKey()),
                           .debianPackage = std::nullopt};
  }

  // The request with a Debian package of its own whose first bytes are `head`, signed with `comment`.
  ManifestRequest withPackage(const std::string& head, std::string_view comment) {
    // The archive half is always good, so a refusal must come from the package.
    ManifestRequest made = request("timestamp:1\tfile:Halvex-1.5.0.tar.gz\tversion:1.5.0");
    // Each package gets a numbered directory, because one test holds several of them at once under
    // the same file name. Without it, a later package would overwrite an earlier one that is
    // already signed.
    const std::filesystem::path package = dir.path() / std::to_string(++packages) / "halvex_1.5.0_amd64.deb";
    std::filesystem::create_directories(package.parent_path());
    // "2.0\n" is the 4-byte content that the size field in kDebHeader announces.
    writeFile(package, head + "2.0\n and the rest of the package");
    auto signed_ = signFile(key, package, comment);
    EXPECT_TRUE(signed_.ok());
    made.debianPackage = DebianPackageRelease{.url = "https://downloads.example/halvex_1.5.0_amd64.deb",
                                              .package = package,
                                              .signatureText = signed_.ok() ? *signed_ : ""};
    return made;
  }

  TempDir dir;
  int packages = 0;
  SecretKey key;
  std::filesystem::path archive;
};

// Covers the order of the top-level keys as well as their values. The literal platform names tie
// this test to an x86_64 Linux build.
TEST_F(Manifest, TheStaticFormNamesBothPlatformKeysWithTheVerifiedSignature) {
  const ManifestRequest made = request("timestamp:1\tfile:Halvex-1.5.0.tar.gz\tversion:1.5.0");
  auto text = buildManifest(made);
  ASSERT_TRUE(text.ok()) << text.error().message;
  // Parsed into the ordered type, as the plain one sorts its keys and would hide the written
  // order.
  const auto json = nlohmann::ordered_json::parse(*text);
  std::vector<std::string> keys;
  for (const auto& item : json.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"version", "notes", "pub_date", "platforms"}));
  EXPECT_EQ(json["version"], "1.5.0");
  EXPECT_EQ(json["notes"], "Faster start.\nNew icon.");
  EXPECT_EQ(json["pub_date"], "2024-05-01T08:00:00Z");
  EXPECT_EQ(platformKeys(), (std::vector<std::string>{"linux-x86_64-app", "linux-x86_64"}));
  ASSERT_EQ(json["platforms"].size(), 2u);
  for (const std::string platform : {"linux-x86_64-app", "linux-x86_64"}) {
    EXPECT_EQ(json["platforms"][platform]["url"], "https://downloads.example/Halvex-1.5.0.tar.gz");
    // The field holds the complete signature file in Base64, not just its signature line.
    EXPECT_EQ(json["platforms"][platform]["signature"], base64(made.signatureText));
  }
}

// The start of a Debian package: the 8-byte ar magic, then one 60-byte member header with its
// fields padded by spaces to fixed widths. Changing the padding would shift the later fields.
constexpr std::string_view kDebHeader =
    "!<arch>\ndebian-binary   1700000000  0     0     100644  4         `\n";

TEST_F(Manifest, ADebianPackageGetsTheDebKeyBesideTheArchiveEntries) {
  const ManifestRequest made =
      withPackage(std::string(kDebHeader), "timestamp:1\tfile:halvex_1.5.0_amd64.deb\tversion:1.5.0");
  auto text = buildManifest(made);
  ASSERT_TRUE(text.ok()) << text.error().message;
  const auto json = nlohmann::ordered_json::parse(*text);
  EXPECT_EQ(debianPackageKey(), "linux-x86_64-deb");
  // Two keys for the archive and one for the package. The archive's URL must remain under the
  // general key even though a package is present.
  ASSERT_EQ(json["platforms"].size(), 3u);
  for (const std::string platform : {"linux-x86_64-app", "linux-x86_64"})
    EXPECT_EQ(json["platforms"][platform]["url"], "https://downloads.example/Halvex-1.5.0.tar.gz");
  EXPECT_EQ(json["platforms"]["linux-x86_64-deb"]["url"], "https://downloads.example/halvex_1.5.0_amd64.deb");
  EXPECT_EQ(json["platforms"]["linux-x86_64-deb"]["signature"], base64(made.debianPackage->signatureText));
}

// Each case breaks one thing about the package, so the expected error shows which check caught it.
TEST_F(Manifest, NoDebEntryIsMadeThatAPackageInstallWouldRefuse) {
  const std::string header(kDebHeader);
  // Signed correctly, so it passes the verifier and fails only on its first bytes. The space after
  // \x08 also ends the hex escape, which would otherwise take in a following hex digit.
  ManifestRequest notADeb = withPackage("\x1f\x8b\x08 a gzip file", "timestamp:1\tversion:1.5.0");
  ManifestRequest oldVersion = withPackage(header, "timestamp:1\tversion:1.4.0");
  ManifestRequest noVersion = withPackage(header, "timestamp:1\tfile:halvex_1.5.0_amd64.deb");
  ManifestRequest archiveSignature = withPackage(header, "timestamp:1\tversion:1.5.0");
  // Both signatures come from the same key, so the key id matches and the failure is about the
  // content.
  archiveSignature.debianPackage->signatureText = archiveSignature.signatureText;
  ManifestRequest badUrl = withPackage(header, "timestamp:1\tversion:1.5.0");
  badUrl.debianPackage->url = "https://exa mple/x.deb";
  const std::string packagePath = notADeb.debianPackage->package.string();
  // The table holds references, so the requests above must stay alive and unchanged until the loop
  // is done.
  const struct {
    const char* name;
    const ManifestRequest& request;
    std::string error;
  } cases[] = {
      {"not a .deb", notADeb, "`" + packagePath + "` is not a Debian package"},
      {"signed for another version", oldVersion, errors::signedVersionMismatch("1.4.0", "1.5.0")},
      {"no signed version", noVersion, std::string(errors::kSignedVersionMissing)},
      {"the archive's signature", archiveSignature, std::string(errors::kVerificationFailed)},
      {"bad url", badUrl, "the download URL `https://exa mple/x.deb` does not parse: "},
  };
  for (const auto& c : cases) {
    auto refused = buildManifest(c.request);
    ASSERT_FALSE(refused.ok()) << c.name;
    // Looks for a part of the message, since verifyFile puts the file's path before the verifier's
    // text and the URL cases end with the parser's reason.
    EXPECT_NE(refused.error().message.find(c.error), std::string::npos)
        << c.name << ": " << refused.error().message;
  }
}

// The same approach for the archive: each request starts out good and then has its comment,
// signature, file or another field spoiled.
TEST_F(Manifest, NothingIsMadeForASignatureTheApplicationWouldRefuse) {
  auto other = generateKeyPair();
  ASSERT_TRUE(other.ok());
  const std::string otherKeySignature = signature("timestamp:1\tversion:1.5.0", *other);

  ManifestRequest noVersion = request("timestamp:1\tfile:Halvex-1.5.0.tar.gz");
  ManifestRequest oldVersion = request("timestamp:1\tversion:1.4.0");
  ManifestRequest wrongKey = request("timestamp:1\tversion:1.5.0");
  // The request still carries the fixture's public key, so the key ids differ and the refusal
  // comes before any question of content.
  wrongKey.signatureText = otherKeySignature;
  ManifestRequest otherArchive = request("timestamp:1\tversion:1.5.0");
  // The signature was made over the original archive when request ran; only the path is changed
  // afterwards.
  otherArchive.archive = dir.path() / "other.tar.gz";
  writeFile(otherArchive.archive, "another archive");
  ManifestRequest badDate = request("timestamp:1\tversion:1.5.0");
  // The form is right but there is no month 13, so the date check must look at ranges as well.
  badDate.pubDate = "2024-13-01T00:00:00Z";
  ManifestRequest badUrl = request("timestamp:1\tversion:1.5.0");
  badUrl.url = "https://exa mple/x";
  ManifestRequest badNotes = request("timestamp:1\tversion:1.5.0");
  // The byte 0xff occurs nowhere in valid UTF-8. The signature is good, so this request gets as
  // far as the JSON dump.
  badNotes.notes = "\xff";
  ManifestRequest missingArchive = request("timestamp:1\tversion:1.5.0");
  // The swap comes after signing, which needs the real file. The error is then the system's own
  // reason, passed up from readChunks.
  missingArchive.archive = dir.path() / "absent.tar.gz";

  const struct {
    const char* name;
    const ManifestRequest& request;
    std::string error;
  } cases[] = {
      {"no version field", noVersion, std::string(errors::kSignedVersionMissing)},
      {"old version", oldVersion, errors::signedVersionMismatch("1.4.0", "1.5.0")},
      {"other key", wrongKey, std::string(errors::kUnexpectedKeyId)},
      {"other archive", otherArchive, std::string(errors::kVerificationFailed)},
      {"bad date", badDate, "the publication date `2024-13-01T00:00:00Z` is not an RFC 3339 time: "},
      {"bad url", badUrl, "the download URL `https://exa mple/x` does not parse: "},
      {"bad notes", badNotes, "the release notes are not UTF-8 text"},
      {"missing archive", missingArchive,
       "cannot read `" + (dir.path() / "absent.tar.gz").string() + "`: No such file or directory"},
  };
  for (const auto& c : cases) {
    auto refused = buildManifest(c.request);
    ASSERT_FALSE(refused.ok()) << c.name;
    EXPECT_NE(refused.error().message.find(c.error), std::string::npos)
        << c.name << ": " << refused.error().message;
  }
}

TEST(Rfc3339Now, IsAWholeSecondUtcTimeTheUpdaterAccepts) {
  const std::string now = rfc3339Now();
  // For example, "2024-05-01T09:30:00Z" has 20 characters; fractions of a second or a numeric
  // offset would make it longer.
  EXPECT_EQ(now.size(), 20u);
  EXPECT_TRUE(now.ends_with('Z'));
  EXPECT_TRUE(validateRfc3339(now).ok()) << now;
}

}  // namespace
}  // namespace halvex::release
