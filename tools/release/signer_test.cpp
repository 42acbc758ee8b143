/*
 * Tests signing from the comment to the finished signature file, and hands the result to the
 * updater's own verification to show that both sides agree. The comment and version tests need no
 * key. The others share a fixture that makes a new key pair and a sample archive for each test.
 */
#include "release/signer.h"

#include <gtest/gtest.h>

#include "release/errors.h"
#include "release/key_pair.h"
#include "release/signature.h"
#include "release/test_support.h"

namespace halvex::release {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;
using updater::testing::base64;

// Dereferences the parse result unchecked, so it is only for literals known to be valid versions.
base::Version version(std::string_view text) {
  return *base::parseVersion(text);
}

TEST(Signer, TheTrustedCommentCarriesTimestampFileAndVersionFields) {
  auto comment = releaseTrustedComment(1714550400, "Halvex-1.5.0.tar.gz", version("1.5.0-rc.1+b7"));
  ASSERT_TRUE(comment.ok());
  EXPECT_EQ(*comment, "timestamp:1714550400\tfile:Halvex-1.5.0.tar.gz\tversion:1.5.0-rc.1+b7");
  // Tab would start a new field, the line breaks would end the comment, and 0x7f is the one
  // control character refused here that lies above 0x20.
  for (const char* name : {"a\tb.tar.gz", "a\nb.tar.gz", "a\rb", "a\x7f"}) {
    auto refused = releaseTrustedComment(1, name, version("1.0.0"));
    ASSERT_FALSE(refused.ok()) << name;
    EXPECT_NE(refused.error().message.find("holds a control character"), std::string::npos);
  }
}

TEST(Signer, ReleaseVersionsAreSemanticVersionsWithOptionalLeadingV) {
  const struct {
    const char* text;
    const char* parsed;  // nullptr: refused
  } cases[] = {
      {"1.5.0", "1.5.0"},  {"v1.5.0", "1.5.0"}, {"1.5.0-beta.2+build.9", "1.5.0-beta.2+build.9"},
      {"1.5", nullptr},    {"", nullptr},       {"1.5.0 ", nullptr},
      {"latest", nullptr},
  };
  // "1.5.0 " is refused because nothing trims the text; only leading "v"s are removed. The
  // refusals compare just the start of the message, leaving the parser's own reason open.
  for (const auto& c : cases) {
    auto parsed = parseReleaseVersion(c.text);
    if (c.parsed) {
      ASSERT_TRUE(parsed.ok()) << c.text;
      EXPECT_EQ(parsed->toString(), c.parsed);
    } else {
      ASSERT_FALSE(parsed.ok()) << c.text;
      EXPECT_TRUE(
          parsed.error().message.starts_with("the version `" + std::string(c.text) + "` does not parse: "))
          << parsed.error().message;
    }
  }
}

class SignedArchive : public ::testing::Test {
 protected:
  void SetUp() override {
    auto generated = generateKeyPair();
    ASSERT_TRUE(generated.ok());
    key = *generated;
    archive = dir.path() / "Halvex-1.5.0.tar.gz";
    // The archive is 200,003 bytes long and ends in "d", the byte that the tampering check
    // changes.
    writeFile(archive, std::string(200000, 'x') + "end");
  }

  // Encodes the whole public-key file, comment line included, and not just the key line, since
  // that is the form verifyRelease is given here.
  std::string pubkeyBase64() const { return base64(encodePublicKeyFile(key.publicKey())); }

  TempDir dir;
  SecretKey key;
  std::filesystem::path archive;
};

TEST_F(SignedArchive, TheUpdaterAcceptsItForTheSignedVersionOnly) {
  auto comment = releaseTrustedComment(testing::kFixedNow, "Halvex-1.5.0.tar.gz", version("1.5.0"));
  ASSERT_TRUE(comment.ok());
  auto signature = signFile(key, archive, *comment);
  ASSERT_TRUE(signature.ok()) << signature.error().message;
  auto parsed = minisign::parseSignature(*signature);
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(parsed->algorithm, minisign::SignatureAlgorithm::Prehashed);
  // The comment must come back unchanged, tabs included, because the version is read from it.
  EXPECT_EQ(parsed->trustedComment, *comment);

  const std::string bytes = readFile(archive);
  std::span<const std::uint8_t> message(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  // The expected version has a "v" and the signed one does not, yet they count as equal.
  auto accepted = verifyRelease(message, pubkeyBase64(), base64(*signature), "v1.5.0", true);
  EXPECT_TRUE(accepted.ok()) << accepted.error().message;

  // The archive and signature are genuine; only the expected version differs, so the refusal comes
  // from the signed version field.
  auto replayed = verifyRelease(message, pubkeyBase64(), base64(*signature), "1.6.0", true);
  ASSERT_FALSE(replayed.ok());
  EXPECT_EQ(replayed.error().message, errors::signedVersionMismatch("1.5.0", "1.6.0"));

  std::string tampered = bytes;
  // Flips the lowest bit of the last byte, 0x64 to 0x65, so the length stays the same and only the
  // digest changes.
  tampered.back() ^= 1;
  std::span<const std::uint8_t> tamperedMessage(reinterpret_cast<const std::uint8_t*>(tampered.data()),
                                                tampered.size());
  auto refused = verifyRelease(tamperedMessage, pubkeyBase64(), base64(*signature), "1.5.0", true);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, errors::kVerificationFailed);
}

TEST_F(SignedArchive, AMissingFileOrALineBreakInTheCommentIsRefused) {
  auto missing = signFile(key, dir.path() / "absent.tar.gz", "timestamp:1");
  ASSERT_FALSE(missing.ok());
  // The reader's message arrives unaltered through digestOf and signFile, naming the path and the
  // system's reason.
  EXPECT_EQ(missing.error().message,
            "cannot read `" + (dir.path() / "absent.tar.gz").string() + "`: No such file or directory");
  // The archive exists, so the line break is the only ground for refusal.
  auto broken = signFile(key, archive, "timestamp:1\nversion:2.0.0");
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error().message, "a trusted comment cannot hold a line break");
}

}  // namespace
}  // namespace halvex::release
