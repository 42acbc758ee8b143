/*
 * Exercises the parsers and the verifier on two sources: stored JSON vectors, and signatures that
 * the MinisignKeys fixture makes over a generated archive. The fixture tests share one path, from
 * Base64 text through parsing and Verifier::start to chunked updates and finish, and the failing
 * ones alter one input to reach a particular error text. The last test stops at parsing and walks
 * through malformed shapes of both files.
 */
#include "release/minisign.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "base/try.h"
#include "release/minisign_verifier.h"
#include "release/signature.h"
#include "services/updater/testing/fixtures.h"

namespace halvex::release::minisign {
namespace {

using nlohmann::json;

std::span<const std::uint8_t> bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string keyFile(std::string_view keyLine) {
  return "untrusted comment: minisign public key\n" + std::string(keyLine) + "\n";
}

TEST(Minisign, the_published_vectors_verify_as_expected) {
  std::ifstream in(std::string(HALVEX_TESTDATA_DIR) + "/minisign/minisign_vectors.json");
  ASSERT_TRUE(in.good());
  json vectors = json::parse(in)["vectors"];
  // Without a minimum, an emptied vector list would let the loop pass having checked nothing.
  ASSERT_GE(vectors.size(), 6u);
  for (const json& vector : vectors) {
    auto key = parsePublicKey(keyFile(vector["public_key"].get<std::string>()));
    ASSERT_TRUE(key.ok()) << vector["source"];
    auto signature = parseSignature(vector["minisig"].get<std::string>());
    ASSERT_TRUE(signature.ok()) << vector["source"];
    EXPECT_EQ(signature->algorithm == SignatureAlgorithm::Legacy, vector["signature_algorithm"] == "Ed");
    EXPECT_EQ(signature->trustedComment, vector["trusted_comment"].get<std::string>());
    auto verified = verify(*key, *signature, bytes(vector["message_utf8"].get<std::string>()));
    EXPECT_EQ(verified.ok(), vector["expected_valid"].get<bool>()) << vector["source"];
    // A key id mismatch carries another text, so a vector expected to fail must have matching key
    // ids and break on a signature.
    if (!verified.ok()) {
      EXPECT_EQ(verified.error().message, "The signature verification failed");
    }
  }
}

class MinisignCli : public ::testing::Test {
 protected:
  void SetUp() override {
    archive_ = dir_.path() / "release.tar.gz";
    std::string content;
    // Multiplying by the odd number 7 makes the low byte run through all 256 values before
    // repeating: 3, 10, 17 and so on.
    for (int i = 0; i < 100000; ++i) content += static_cast<char>(i * 7 + 3);
    updater::testing::writeFile(archive_, content);
    content_ = content;
  }

  // Decodes a Base64 signature file and verifies `message` against it in chunks of `chunk` bytes.
  Result<void> verifyInChunks(const std::string& signatureBase64, std::string_view message, size_t chunk,
                              const std::string& pubkeyBase64) {
    auto key = TRY(parsePublicKey(*decodeBase64Text(pubkeyBase64)));
    auto signature = TRY(parseSignature(*decodeBase64Text(signatureBase64)));
    auto verifier = TRY(Verifier::start(key, signature));
    // substr shortens the last chunk. finish gets the full message too, since a legacy signature
    // is checked against that alone.
    for (size_t at = 0; at < message.size(); at += chunk) verifier.update(bytes(message.substr(at, chunk)));
    return verifier.finish(bytes(message));
  }

  updater::testing::TempDir dir_;
  // Members are built in declaration order, so dir_ has to stay above keys_, whose initialiser
  // takes its path.
  updater::testing::MinisignKeys keys_{dir_.path()};
  std::filesystem::path archive_;
  std::string content_;
};

TEST_F(MinisignCli, prehashed_and_legacy_signatures_of_the_cli_verify_whatever_the_chunking) {
  for (bool legacy : {false, true}) {
    std::string signature = keys_.sign(archive_, "timestamp:1700000000\tfile:release.tar.gz", legacy);
    auto parsed = parseSignature(*decodeBase64Text(signature));
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(parsed->algorithm, legacy ? SignatureAlgorithm::Legacy : SignatureAlgorithm::Prehashed);
    // For 100000 bytes these give one chunk, then 25 chunks with a last one of 1696 bytes, then
    // 100 even chunks, and single bytes for legacy only.
    for (size_t chunk : {size_t{1} << 20, size_t{4096}, size_t{1000}, size_t{1}}) {
      if (chunk == 1 && !legacy) continue;  // byte by byte is slow and adds nothing over 1000
      auto verified = verifyInChunks(signature, content_, chunk, keys_.pubkeyBase64());
      EXPECT_TRUE(verified.ok()) << "legacy=" << legacy << " chunk=" << chunk << ": "
                                 << verified.error().message;
    }
  }
}

TEST_F(MinisignCli, a_tampered_archive_fails_verification) {
  for (bool legacy : {false, true}) {
    std::string signature = keys_.sign(archive_, "timestamp:1700000000", legacy);
    std::string tampered = content_;
    // Flips the lowest bit of byte 50000. The key ids still match, so start succeeds and finish is
    // what rejects.
    tampered[tampered.size() / 2] ^= 0x01;
    auto verified = verifyInChunks(signature, tampered, 4096, keys_.pubkeyBase64());
    ASSERT_FALSE(verified.ok());
    EXPECT_EQ(verified.error().message, "The signature verification failed");
  }
}

TEST_F(MinisignCli, a_tampered_trusted_comment_fails_the_global_signature) {
  std::string text = *decodeBase64Text(keys_.sign(archive_, "timestamp:1700000000\tversion:1.5.0"));
  auto at = text.find("version:1.5.0");
  ASSERT_NE(at, std::string::npos);
  // 13 is the length of "version:1.5.0". Only the comment line changes, so the archive signature
  // still matches and the second check in finish fails; both checks give the same text.
  text.replace(at, 13, "version:9.9.9");
  auto verified = verifyInChunks(updater::testing::base64(text), content_, 4096, keys_.pubkeyBase64());
  ASSERT_FALSE(verified.ok());
  EXPECT_EQ(verified.error().message, "The signature verification failed");
}

TEST_F(MinisignCli, a_signature_from_another_key_is_refused_by_its_key_id) {
  updater::testing::TempDir otherDir;
  updater::testing::MinisignKeys other(otherDir.path());
  auto verified = verifyInChunks(other.sign(archive_, "timestamp:1"), content_, 4096, keys_.pubkeyBase64());
  ASSERT_FALSE(verified.ok());
  EXPECT_EQ(verified.error().message, "The signature was created with a different key than the one provided");
}

TEST(Minisign, malformed_files_fail_with_the_minisign_texts) {
  const std::string key = "RWQf6LRCGA9i53mlYecO4IzT51TGPpvWucNSCh1CBM0QTaLn73Y7GFO3";
  const std::string sigLine =
      "RUQf6LRCGA9i559r3g7V1qNyJDApGip8MfqcadIgT9CuhV3EMhHoN1mGTkUidF/z7SrlQgXdy8ofjb7bNJJylDOocrCo8KLzZwo=";
  const std::string globalLine =
      "/cj37GK60vryibFn+ftOgbCvW9NKhKYgjVpFFQUcWPAnjO23wrvVDTt7cloNC06maoBli9q6qwZDXXoaxweICQ==";
  auto sigFile = [&](std::string_view line2, std::string_view line3) {
    return "untrusted comment: x\n" + std::string(line2) + "\n" + std::string(line3) + "\n" + globalLine +
           "\n";
  };
  // Both unmodified texts parse, so each error below comes from the change made to its input.
  // Parsing looks at shape only and checks no signature.
  EXPECT_TRUE(parsePublicKey(keyFile(key)).ok());
  EXPECT_TRUE(parseSignature(sigFile(sigLine, "trusted comment: t")).ok());

  // A key whose algorithm bytes read "EE" instead of "Ed".
  std::string eeKey = key;
  // Q to F in the third character turns the second byte from 0x64 into 0x61. The line still
  // decodes to 42 bytes, so the algorithm comparison is what fails.
  eeKey[2] = 'F';
  struct Case {
    Result<void> result;
    const char* error;
  };
  auto keyError = [](std::string_view text) -> Result<void> {
    TRY(parsePublicKey(text));
    return {};
  };
  auto sigError = [](std::string_view text) -> Result<void> {
    TRY(parseSignature(text));
    return {};
  };
  std::string unknownAlgorithm = sigLine;
  // U to V turns the second byte from 0x44 into 0x54, which matches neither "ED" nor "Ed".
  unknownAlgorithm[1] = 'V';  // "RVQ..." decodes to "EU..."
  // 40 key characters give 30 bytes instead of 42. The "AA" after the padding is left unread by
  // libsodium and caught by the end pointer check in decodeExact. The last case does have a fourth
  // line, but an empty one, which yields 0 bytes rather than 64.
  const Case cases[] = {
      {keyError(key), "Invalid encoding in minisign data"},
      {keyError(keyFile(key.substr(0, 40))), "Invalid encoding in minisign data"},
      {keyError("comment\n" + key + "\n"), "Invalid encoding in minisign data"},
      {keyError(keyFile(eeKey)), "Unexpected signature algorithm"},
      {sigError(sigFile(sigLine, "untrusted comment: t")), "Invalid encoding in minisign data"},
      {sigError(sigFile(sigLine + "AA", "trusted comment: t")), "Invalid encoding in minisign data"},
      {sigError(sigFile(unknownAlgorithm, "trusted comment: t")),
       "This signature algorithm is not supported by this implementation"},
      {sigError("untrusted comment: x\n" + sigLine + "\n"), "Invalid encoding in minisign data"},
      // Empty key, signature and global signature lines.
      {keyError(keyFile("")), "Invalid encoding in minisign data"},
      {sigError(sigFile("", "trusted comment: t")), "Invalid encoding in minisign data"},
      {sigError("untrusted comment: x\n" + sigLine + "\ntrusted comment: t\n\n"),
       "Invalid encoding in minisign data"},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.result.ok()) << c.error;
    EXPECT_EQ(c.result.error().message, c.error);
  }
}

}  // namespace
}  // namespace halvex::release::minisign
