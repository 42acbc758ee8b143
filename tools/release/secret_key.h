// minisign's secret-key file, read and written.
//
//   "untrusted comment: ..." \n Base64 of 158 bytes:
//     signature algorithm "Ed" (2) | KDF "Sc" or two zero bytes (2) | checksum algorithm "B2" (2) |
//     KDF salt (32) | KDF opslimit (8, little-endian) | KDF memlimit (8, little-endian) |
//     key id (8) | Ed25519 secret key (64) | checksum (32)
//
// The last 104 bytes are encrypted by XOR with as many bytes derived from the password by scrypt
// (libsodium's crypto_pwhash_scryptsalsa208sha256) with the salt and limits of the file. The checksum is
// BLAKE2b-256 over "Ed", the key id and the secret key; a wrong password shows as a checksum that does not
// match. A key written without a password ("minisign -G -W") has the KDF bytes zero and may carry a zero
// checksum.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "release/minisign.h"

namespace halvex::release {

inline constexpr std::size_t kSecretKeyBytes = 64;  // Ed25519 seed followed by the public key
inline constexpr std::size_t kSecretKeyFileBytes = 158;

// Wipes itself on destruction.
struct SecretKey {
  minisign::KeyId keyId{};
  std::array<std::uint8_t, kSecretKeyBytes> key{};

  SecretKey() = default;
  SecretKey(const SecretKey&) = default;
  SecretKey& operator=(const SecretKey&) = default;
  ~SecretKey();

  minisign::PublicKey publicKey() const;
};

// scrypt's cost. The defaults are minisign's: about a second and 1 GiB of memory to try one password.
struct KdfLimits {
  std::uint64_t opslimit;
  std::uint64_t memlimit;
};
KdfLimits sensitiveKdfLimits();

// The parsed file, still encrypted when it has a password.
struct SecretKeyFile {
  bool encrypted = false;
  std::array<std::uint8_t, kSecretKeyFileBytes> raw{};

  ~SecretKeyFile();
};

// Errors: "`PATH` is not a minisign secret key" style texts naming `source` (the file's name).
Result<SecretKeyFile> parseSecretKeyFile(std::string_view text, std::string_view source);

// The password is used only when the file is encrypted. Errors: "Wrong password for that key" for an
// encrypted key whose checksum does not match; a text naming `source` for an unencrypted key that does not
// hold together.
Result<SecretKey> unlockSecretKey(const SecretKeyFile& file, std::string_view password,
                                  std::string_view source);

// The file text for `key`, encrypted with `password` under `limits` when a password is given.
Result<std::string> encodeSecretKeyFile(const SecretKey& key, std::optional<std::string_view> password,
                                        KdfLimits limits);

}  // namespace halvex::release
