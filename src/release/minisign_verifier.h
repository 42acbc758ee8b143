// Verifies a message against a minisign signature while the message streams in.
//
// Prehashed ("ED") signatures are checked against a BLAKE2b-512 digest that update() advances chunk by
// chunk, so nothing is left to hash once the last chunk has arrived. Legacy ("Ed") signatures sign the
// message itself, so finish() needs the whole message for them.
//
// One instance per message, used from one thread at a time.
#pragma once

#include <sodium.h>

#include <cstdint>
#include <span>

#include "base/result.h"
#include "release/minisign.h"

namespace halvex::release::minisign {

class Verifier {
 public:
  // Compares the key ids before anything else: "The signature was created with a different key than the
  // one provided".
  static Result<Verifier> start(const PublicKey& key, const Signature& signature);

  // Feeds the next part of the message.
  void update(std::span<const std::uint8_t> chunk);

  // Checks the signature, then the global signature over the trusted comment. `wholeMessage` is the
  // concatenation of every chunk given to update(); only legacy signatures read it.
  // Fails with "The signature verification failed".
  Result<void> finish(std::span<const std::uint8_t> wholeMessage);

 private:
  Verifier(const PublicKey& key, const Signature& signature);

  PublicKey key_;
  Signature signature_;
  crypto_generichash_state hash_;
};

// One-shot form over a message held in memory.
Result<void> verify(const PublicKey& key, const Signature& signature, std::span<const std::uint8_t> message);

}  // namespace halvex::release::minisign
