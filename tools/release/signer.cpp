/*
 * Produces the text of a minisign signature for a file. The file is hashed as a stream, the digest
 * is signed, and a second signature covers the first one together with the trusted comment, so
 * neither can be exchanged alone. The comment is built separately from timestamp, file name and
 * version, and signing accepts any comment that stays on one line.
 */
#include "release/signer.h"

#include <sodium.h>

#include <array>
#include <vector>

#include "release/file_io.h"
#include "release/minisign.h"

namespace halvex::release {
namespace {

std::string base64(const std::uint8_t* bytes, std::size_t length) {
  std::string text(sodium_base64_ENCODED_LEN(length, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes, length, sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);
  return text;
}

Result<std::array<std::uint8_t, minisign::kDigestBytes>> digestOf(const std::filesystem::path& path) {
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, minisign::kDigestBytes);
  auto read = readChunks(path, [&](std::span<const std::uint8_t> chunk) {
    crypto_generichash_update(&state, chunk.data(), chunk.size());
  });
  // A read that fails partway must not yield a digest, so the error returns before the hash is
  // finished.
  if (!read) return read.error();
  std::array<std::uint8_t, minisign::kDigestBytes> digest{};
  crypto_generichash_final(&state, digest.data(), digest.size());
  return digest;
}

}  // namespace

Result<std::string> releaseTrustedComment(std::int64_t timestamp, std::string_view fileName,
                                          const base::Version& version) {
  // The cast matters where char is signed: the UTF-8 byte 0xC3 would be -61, compare below 0x20
  // and be refused as a control character.
  for (char c : fileName) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      return fail("the file name `" + std::string(fileName) +
                  "` holds a control character, which the signature's trusted comment cannot carry");
  }
  return "timestamp:" + std::to_string(timestamp) + "\tfile:" + std::string(fileName) +
         "\tversion:" + version.toString();
}

Result<std::string> signFile(const SecretKey& key, const std::filesystem::path& path,
                             std::string_view trustedComment) {
  // sodium_init returns 1 when the library is already running, so only a negative result is an
  // error.
  if (sodium_init() < 0) return fail("libsodium cannot start");
  // A line break would end the comment line early and leave its rest where the second signature
  // belongs.
  if (trustedComment.find_first_of("\r\n") != std::string_view::npos)
    return fail("a trusted comment cannot hold a line break");
  auto digest = digestOf(path);
  if (!digest) return digest.error();

  // algorithm | key id | signature of the digest
  std::array<std::uint8_t, 2 + minisign::kKeyIdBytes + minisign::kSignatureBytes> line{};
  // The record is 2 + 8 + 64 = 74 bytes; the offset 2 below relies on the algorithm name being two
  // bytes long.
  std::copy(minisign::kPrehashedAlgorithm.begin(), minisign::kPrehashedAlgorithm.end(), line.begin());
  std::copy(key.keyId.begin(), key.keyId.end(), line.begin() + 2);
  std::uint8_t* signature = line.data() + 2 + minisign::kKeyIdBytes;
  crypto_sign_detached(signature, nullptr, digest->data(), digest->size(), key.key.data());

  // The signed message is the 64 signature bytes followed directly by the comment, without its
  // prefix or newline. A verifier must rebuild exactly these bytes.
  std::vector<std::uint8_t> global(signature, signature + minisign::kSignatureBytes);
  global.insert(global.end(), trustedComment.begin(), trustedComment.end());
  std::array<std::uint8_t, minisign::kSignatureBytes> globalSignature{};
  crypto_sign_detached(globalSignature.data(), nullptr, global.data(), global.size(), key.key.data());

  return std::string(minisign::kUntrustedCommentPrefix) + "signature from halvex-release secret key\n" +
         base64(line.data(), line.size()) + "\n" + std::string(minisign::kTrustedCommentPrefix) +
         std::string(trustedComment) + "\n" + base64(globalSignature.data(), globalSignature.size()) + "\n";
}

Result<base::Version> parseReleaseVersion(std::string_view text) {
  // `text` is kept for the error message, which then quotes the version as it was given, with its
  // "v".
  std::string_view bare = text;
  while (bare.starts_with('v')) bare.remove_prefix(1);
  auto version = base::parseVersion(bare);
  if (!version)
    return fail("the version `" + std::string(text) + "` does not parse: " + version.error().message);
  return version;
}

}  // namespace halvex::release
