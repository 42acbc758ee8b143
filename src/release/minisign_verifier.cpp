/*
 * Checks a message in a fixed order: start compares key ids and builds the Verifier, update
 * advances the digest, and finish tests the message signature and then the global one. The digest
 * state lives in hash_ and is finalised by finish, so no update may follow it. For legacy
 * signatures update does nothing and finish reads the whole message.
 */
#include "release/minisign_verifier.h"

#include <mutex>
#include <vector>

#include "base/try.h"
#include "release/errors.h"

namespace halvex::release::minisign {
namespace {

// sodium_init picks the fastest BLAKE2b implementation for this processor; without it the portable one
// runs at a fraction of the speed.
void initialiseSodiumOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    // A failure leaves libsodium on its portable code, which still verifies correctly.
    if (sodium_init() < 0) return;
  });
}

Error verificationFailed() {
  return fail(std::string(errors::kVerificationFailed));
}

}  // namespace

Verifier::Verifier(const PublicKey& key, const Signature& signature) : key_(key), signature_(signature) {
  // Unkeyed, with a 64-byte output; finish must ask for the same length. The state is set up for
  // legacy signatures too, which leave it unused.
  crypto_generichash_init(&hash_, nullptr, 0, kDigestBytes);
}

Result<Verifier> Verifier::start(const PublicKey& key, const Signature& signature) {
  initialiseSodiumOnce();
  if (key.keyId != signature.keyId) return fail(std::string(errors::kUnexpectedKeyId));
  return Verifier(key, signature);
}

void Verifier::update(std::span<const std::uint8_t> chunk) {
  if (signature_.algorithm == SignatureAlgorithm::Prehashed) {
    crypto_generichash_update(&hash_, chunk.data(), chunk.size());
  }
}

Result<void> Verifier::finish(std::span<const std::uint8_t> wholeMessage) {
  // Starts as a failure, so only a 0 returned by libsodium lets the check pass.
  int checked = -1;
  if (signature_.algorithm == SignatureAlgorithm::Prehashed) {
    std::uint8_t digest[kDigestBytes];
    crypto_generichash_final(&hash_, digest, sizeof digest);
    checked =
        crypto_sign_verify_detached(signature_.signature.data(), digest, sizeof digest, key_.key.data());
  } else {
    checked = crypto_sign_verify_detached(signature_.signature.data(), wholeMessage.data(),
                                          wholeMessage.size(), key_.key.data());
  }
  if (checked != 0) return verificationFailed();

  // The comment goes in without its "trusted comment: " prefix: "timestamp:1" gives 64 + 11 = 75
  // signed bytes.
  std::vector<std::uint8_t> global(signature_.signature.begin(), signature_.signature.end());
  global.insert(global.end(), signature_.trustedComment.begin(), signature_.trustedComment.end());
  if (crypto_sign_verify_detached(signature_.globalSignature.data(), global.data(), global.size(),
                                  key_.key.data()) != 0)
    return verificationFailed();
  return {};
}

Result<void> verify(const PublicKey& key, const Signature& signature, std::span<const std::uint8_t> message) {
  auto verifier = TRY(Verifier::start(key, signature));
  verifier.update(message);
  return verifier.finish(message);
}

}  // namespace halvex::release::minisign
