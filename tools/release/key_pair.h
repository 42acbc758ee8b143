// Making minisign key pairs and writing the public-key file.
#pragma once

#include <string>

#include "base/result.h"
#include "release/minisign.h"
#include "release/secret_key.h"

namespace halvex::release {

// A fresh Ed25519 key pair with a random key id. Fails only when libsodium cannot start.
Result<SecretKey> generateKeyPair();

// The key id as minisign prints it: the 8 bytes read as a little-endian number, 16 upper-case hex digits.
std::string keyIdText(const minisign::KeyId& keyId);

// "untrusted comment: minisign public key <id>" and the Base64 key line, each ending in a newline.
std::string encodePublicKeyFile(const minisign::PublicKey& key);

}  // namespace halvex::release
