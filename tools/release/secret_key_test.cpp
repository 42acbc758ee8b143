/*
 * Checks the secret-key file by round trips through encoding, parsing and unlocking, and by
 * editing single bytes of the decoded record. Two helpers turn file text into raw bytes and back,
 * so a test can damage one field and feed the result to the parser. Offsets are written as plain
 * numbers instead of being shared with the implementation, so a shifted layout makes the tests
 * fail. The last test covers the public-key file derived from the same key.
 */
#include "release/secret_key.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include "release/key_pair.h"
#include "release/test_support.h"

namespace halvex::release {
namespace {

using testing::fastKdfLimits;

// The 158 key bytes of a file, to look at or damage fields.
std::vector<std::uint8_t> rawBytes(const std::string& fileText) {
  // Keeps just the second line; the text must end that line with a newline, as the encoder's
  // output does.
  std::string line = fileText.substr(fileText.find('\n') + 1);
  line.resize(line.find('\n'));
  std::vector<std::uint8_t> raw(line.size());
  std::size_t length = 0;
  // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
  // function that returns one. With no end pointer given, the decoder itself fails on trailing
  // foreign characters.
  EXPECT_EQ(sodium_base642bin(raw.data(), raw.size(), line.data(), line.size(), nullptr, &length, nullptr,
                              sodium_base64_VARIANT_ORIGINAL),
            0);
  raw.resize(length);
  return raw;
}

// Does no checking of its own, so it can also wrap records of the wrong length. The comment
// differs from the encoder's, and still parses because only the prefix is compared.
std::string fileText(const std::vector<std::uint8_t>& raw) {
  std::string base64(sodium_base64_ENCODED_LEN(raw.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(base64.data(), base64.size(), raw.data(), raw.size(), sodium_base64_VARIANT_ORIGINAL);
  base64.pop_back();
  return "untrusted comment: test\n" + base64 + "\n";
}

TEST(SecretKey, APasswordProtectedKeyOpensWithItsPasswordOnly) {
  auto key = generateKeyPair();
  ASSERT_TRUE(key.ok());
  auto text = encodeSecretKeyFile(*key, "correct horse", fastKdfLimits());
  ASSERT_TRUE(text.ok()) << text.error().message;
  EXPECT_TRUE(text->starts_with("untrusted comment: minisign encrypted secret key\n"));
  EXPECT_EQ(text->find(std::string(reinterpret_cast<const char*>(key->key.data()), 16)), std::string::npos);

  auto file = parseSecretKeyFile(*text, "k.sec");
  ASSERT_TRUE(file.ok()) << file.error().message;
  EXPECT_TRUE(file->encrypted);
  auto opened = unlockSecretKey(*file, "correct horse", "k.sec");
  ASSERT_TRUE(opened.ok()) << opened.error().message;
  EXPECT_EQ(opened->keyId, key->keyId);
  EXPECT_EQ(opened->key, key->key);

  // One character short, empty, and one trailing space: the password counts byte for byte, with no
  // trimming. The same parsed file serves each attempt, which works because unlocking leaves it
  // unchanged.
  for (const char* wrong : {"correct hors", "", "correct horse "}) {
    auto refused = unlockSecretKey(*file, wrong, "k.sec");
    ASSERT_FALSE(refused.ok()) << wrong;
    EXPECT_EQ(refused.error().message, "Wrong password for that key");
  }
}

TEST(SecretKey, TheFileCarriesMinisignsFieldsAndTheLimitsItWasMadeWith) {
  auto key = generateKeyPair();
  ASSERT_TRUE(key.ok());
  auto text = encodeSecretKeyFile(*key, "pw", fastKdfLimits());
  ASSERT_TRUE(text.ok());
  const auto raw = rawBytes(*text);
  ASSERT_EQ(raw.size(), 158u);
  EXPECT_EQ(std::string(raw.begin(), raw.begin() + 6), "EdScB2");
  std::uint64_t opslimit = 0;
  // The opslimit starts at 38: three two-byte fields and the 32-byte salt come before it. It is
  // assembled here by hand, highest byte first, to check the byte order independently.
  for (int i = 7; i >= 0; --i) opslimit = (opslimit << 8) | raw[38 + i];
  EXPECT_EQ(opslimit, fastKdfLimits().opslimit);
  // Two encryptions of one key differ: each file gets a fresh salt.
  auto again = encodeSecretKeyFile(*key, "pw", fastKdfLimits());
  ASSERT_TRUE(again.ok());
  EXPECT_NE(*again, *text);
}

TEST(SecretKey, AnUnencryptedKeyOpensWithoutPasswordAlsoWithTheZeroChecksumMinisignWrites) {
  auto key = generateKeyPair();
  ASSERT_TRUE(key.ok());
  auto text = encodeSecretKeyFile(*key, std::nullopt, fastKdfLimits());
  ASSERT_TRUE(text.ok());
  auto raw = rawBytes(*text);
  EXPECT_EQ(raw[2], 0);
  EXPECT_EQ(raw[3], 0);

  auto zeroChecksum = raw;
  // The checksum fills the last 32 bytes, from 126 to 157.
  std::fill(zeroChecksum.begin() + 126, zeroChecksum.end(), 0);
  for (const std::string& variant : {*text, fileText(zeroChecksum)}) {
    auto file = parseSecretKeyFile(variant, "k.sec");
    ASSERT_TRUE(file.ok()) << file.error().message;
    EXPECT_FALSE(file->encrypted);
    // A password given for an unencrypted key has no effect, so any text opens it.
    auto opened = unlockSecretKey(*file, "ignored", "k.sec");
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    EXPECT_EQ(opened->key, key->key);
  }
}

TEST(SecretKey, DamagedOrForeignFilesAreRefusedWithTheirName) {
  auto key = generateKeyPair();
  ASSERT_TRUE(key.ok());
  auto text = encodeSecretKeyFile(*key, std::nullopt, fastKdfLimits());
  ASSERT_TRUE(text.ok());
  const auto raw = rawBytes(*text);

  auto flippedKey = raw;
  // The key starts at 62, so offset 70 is byte 8 of the seed, and the public half no longer
  // belongs to it.
  flippedKey[70] ^= 1;  // inside the secret key
  auto flippedKeyZeroChecksum = flippedKey;
  // With the checksum zeroed the checksum test lets the file pass, so only the comparison of the
  // key halves can catch the damage.
  std::fill(flippedKeyZeroChecksum.begin() + 126, flippedKeyZeroChecksum.end(), 0);
  for (const auto& damaged : {flippedKey, flippedKeyZeroChecksum}) {
    auto file = parseSecretKeyFile(fileText(damaged), "release.key");
    // Parsing still succeeds, since the damage lies in fields that only unlocking examines.
    ASSERT_TRUE(file.ok());
    auto opened = unlockSecretKey(*file, "", "release.key");
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().message, "`release.key` is damaged: its secret key does not match its checksum");
  }

  auto otherKdf = raw;
  otherKdf[2] = 'X';
  auto otherAlgorithm = raw;
  // Turns "Ed" into "ED", which minisign uses for prehashed signatures but not in key files.
  otherAlgorithm[1] = 'D';
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"", "`release.key` is not a minisign secret key"},
      {"untrusted comment: x\nnot base64!\n", "`release.key` is not a minisign secret key"},
      {fileText(std::vector<std::uint8_t>(raw.begin(), raw.end() - 1)),
       "`release.key` is not a minisign secret key"},
      {encodePublicKeyFile(key->publicKey()), "`release.key` is not a minisign secret key"},
      {fileText(otherKdf), "`release.key` is protected by an unknown key derivation"},
      {fileText(otherAlgorithm),
       "`release.key` uses a signature or checksum algorithm other than minisign's"},
  };
  // The first five cases fail before any field is looked at: no comment line, bad Base64, 157
  // bytes instead of 158, and a public key, which decodes to 42 bytes. The last two have the right
  // length and fail on one field each.
  for (const auto& c : cases) {
    auto file = parseSecretKeyFile(c.text, "release.key");
    ASSERT_FALSE(file.ok()) << c.text;
    EXPECT_EQ(file.error().message, c.error);
  }
}

TEST(KeyPair, ThePublicKeyFileNamesTheKeyIdAsMinisignPrintsItAndParsesBack) {
  auto key = generateKeyPair();
  ASSERT_TRUE(key.ok());
  key->keyId = {0x53, 0x53, 0x6c, 0x16, 0xbf, 0x93, 0xb1, 0x34};
  // The id is printed as a little-endian number, so the last byte, 0x34, comes first and the text
  // reads the array backwards.
  EXPECT_EQ(keyIdText(key->keyId), "34B193BF166C5353");
  const std::string text = encodePublicKeyFile(key->publicKey());
  EXPECT_TRUE(text.starts_with("untrusted comment: minisign public key 34B193BF166C5353\n"));
  auto parsed = minisign::parsePublicKey(text);
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  EXPECT_EQ(parsed->keyId, key->keyId);
  EXPECT_EQ(parsed->key, key->publicKey().key);
}

}  // namespace
}  // namespace halvex::release
