/*
 * Makes signing keys with libsodium and renders their public half as text. The key id ties the two
 * together: generateKeyPair draws it at random, and encodePublicKeyFile writes it both inside the
 * encoded key and, through keyIdText, in the comment line.
 */
#include "release/key_pair.h"

#include <sodium.h>

#include <array>
#include <cstdio>

namespace halvex::release {

Result<SecretKey> generateKeyPair() {
  if (sodium_init() < 0) return fail("libsodium cannot start");
  SecretKey key;
  std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> publicKey{};
  crypto_sign_keypair(publicKey.data(), key.key.data());
  randombytes_buf(key.keyId.data(), key.keyId.size());
  return key;
}

std::string keyIdText(const minisign::KeyId& keyId) {
  std::string text;
  // The key id is shown as minisign shows it: its little-endian number, most significant byte first.
  for (std::size_t i = keyId.size(); i-- > 0;) {
    // Two hex digits and the terminating NUL. Bytes 01 02 up to 08 give "0807060504030201".
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", keyId[i]);
    text += digits;
  }
  return text;
}

std::string encodePublicKeyFile(const minisign::PublicKey& key) {
  // Algorithm, key id and key lie back to back: 2 + 8 + 32 = 42 bytes, which become 56 Base64
  // characters.
  std::array<std::uint8_t, 2 + minisign::kKeyIdBytes + minisign::kPublicKeyBytes> raw{};
  std::copy(minisign::kKeyAlgorithm.begin(), minisign::kKeyAlgorithm.end(), raw.begin());
  std::copy(key.keyId.begin(), key.keyId.end(), raw.begin() + 2);
  std::copy(key.key.begin(), key.key.end(), raw.begin() + 2 + minisign::kKeyIdBytes);
  std::string base64(sodium_base64_ENCODED_LEN(raw.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(base64.data(), base64.size(), raw.data(), raw.size(), sodium_base64_VARIANT_ORIGINAL);
  // sodium_base64_ENCODED_LEN counts the closing NUL, which must not reach the file.
  base64.resize(base64.size() - 1);
  return std::string(minisign::kUntrustedCommentPrefix) + "minisign public key " + keyIdText(key.keyId) +
         "\n" + base64 + "\n";
}

}  // namespace halvex::release
