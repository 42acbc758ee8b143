// minisign's wire format: the public-key file and the signature file, as typed values.
//
//   public key file:  "untrusted comment: ..." \n Base64("Ed" | key id (8) | Ed25519 key (32))
//   signature file:   "untrusted comment: ..." \n Base64(algorithm (2) | key id (8) | signature (64)) \n
//                     "trusted comment: ..." \n Base64(global signature (64))
//
// The algorithm "ED" signs the BLAKE2b-512 digest of the message; the legacy "Ed" signs the message itself.
// The global signature covers the 64 signature bytes followed by the trusted comment. Pure functions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace halvex::release::minisign {

inline constexpr std::size_t kKeyIdBytes = 8;
inline constexpr std::size_t kPublicKeyBytes = 32;
inline constexpr std::size_t kSignatureBytes = 64;
inline constexpr std::size_t kDigestBytes = 64;
inline constexpr std::string_view kUntrustedCommentPrefix = "untrusted comment: ";
inline constexpr std::string_view kTrustedCommentPrefix = "trusted comment: ";
inline constexpr std::string_view kKeyAlgorithm = "Ed";
inline constexpr std::string_view kLegacyAlgorithm = "Ed";
inline constexpr std::string_view kPrehashedAlgorithm = "ED";

using KeyId = std::array<std::uint8_t, kKeyIdBytes>;

struct PublicKey {
  KeyId keyId{};
  std::array<std::uint8_t, kPublicKeyBytes> key{};
};

enum class SignatureAlgorithm { Legacy, Prehashed };

struct Signature {
  SignatureAlgorithm algorithm = SignatureAlgorithm::Prehashed;
  KeyId keyId{};
  std::array<std::uint8_t, kSignatureBytes> signature{};
  std::string trustedComment;  // without its prefix and line end
  std::array<std::uint8_t, kSignatureBytes> globalSignature{};
};

// Parses the text of a public-key file (comment line, key line). A bare key line is refused: the setting is
// documented as the whole file. Errors: "Invalid encoding in minisign data", "Unexpected signature
// algorithm".
Result<PublicKey> parsePublicKey(std::string_view fileText);

// Parses the text of a signature file. Errors: "Invalid encoding in minisign data", "This signature
// algorithm is not supported by this implementation".
Result<Signature> parseSignature(std::string_view fileText);

}  // namespace halvex::release::minisign
