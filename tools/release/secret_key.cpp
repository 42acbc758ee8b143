/*
 * Converts between minisign's 158-byte secret-key record and a usable key. Reading takes two
 * steps: parsing checks the Base64 line and the algorithm fields without a password, then
 * unlocking decrypts a copy and checks that the key holds together. Encoding goes the other way,
 * filling in the plain record and its checksum before encrypting it in place. Both directions
 * share the offsets below and one XOR routine, which takes the salt and limits from the record
 * itself, so those fields must be set before it runs.
 */
#include "release/secret_key.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace halvex::release {
namespace {

constexpr std::string_view kSecretKeyComment = "minisign encrypted secret key";
constexpr std::string_view kKdfScrypt = "Sc";
// The length is explicit because a view built from the literal alone would stop at the first NUL
// and be empty.
constexpr std::string_view kKdfNone{"\0\0", 2};
constexpr std::string_view kChecksumAlgorithm = "B2";

// Offsets into the 158 raw bytes.
constexpr std::size_t kKdfAt = 2;
constexpr std::size_t kChecksumAlgorithmAt = 4;
constexpr std::size_t kSaltAt = 6;
constexpr std::size_t kSaltBytes = crypto_pwhash_scryptsalsa208sha256_SALTBYTES;
// With a 32-byte salt the offsets come out as opslimit 38, memlimit 46, key id 54, key 62 and
// checksum 126; 126 + 32 = 158, which the assertion below enforces.
constexpr std::size_t kOpslimitAt = kSaltAt + kSaltBytes;
constexpr std::size_t kMemlimitAt = kOpslimitAt + 8;
constexpr std::size_t kKeyIdAt = kMemlimitAt + 8;
constexpr std::size_t kKeyAt = kKeyIdAt + minisign::kKeyIdBytes;
constexpr std::size_t kChecksumAt = kKeyAt + kSecretKeyBytes;
constexpr std::size_t kChecksumBytes = 32;
static_assert(kChecksumAt + kChecksumBytes == kSecretKeyFileBytes);
// Everything from the key id on is encrypted.
constexpr std::size_t kEncryptedBytes = kSecretKeyFileBytes - kKeyIdAt;

std::string_view field(const std::array<std::uint8_t, kSecretKeyFileBytes>& raw, std::size_t at,
                       std::size_t length) {
  return {reinterpret_cast<const char*>(raw.data() + at), length};
}

// The length comes from the view alone, so the caller must keep `at` plus that length within the
// record.
void putField(std::array<std::uint8_t, kSecretKeyFileBytes>& raw, std::size_t at, std::string_view bytes) {
  std::memcpy(raw.data() + at, bytes.data(), bytes.size());
}

// Works from the highest byte down, so the host's byte order does not matter: 00 01 followed by
// six zero bytes stays 0 until i = 1 makes it 1, and i = 0 then gives 1 << 8 = 256.
std::uint64_t loadLittleEndian(const std::uint8_t* bytes) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

void storeLittleEndian(std::uint8_t* bytes, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// An unkeyed hash over 2 + 8 + 64 = 74 bytes. The order of the three updates is part of the file
// format; with another order, existing encrypted keys would be reported as having a wrong
// password.
std::array<std::uint8_t, kChecksumBytes> checksum(const minisign::KeyId& keyId,
                                                  const std::array<std::uint8_t, kSecretKeyBytes>& key) {
  std::array<std::uint8_t, kChecksumBytes> sum{};
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, sum.size());
  crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(minisign::kKeyAlgorithm.data()),
                            minisign::kKeyAlgorithm.size());
  crypto_generichash_update(&state, keyId.data(), keyId.size());
  crypto_generichash_update(&state, key.data(), key.size());
  crypto_generichash_final(&state, sum.data(), sum.size());
  return sum;
}

// XORs the encrypted part of `raw` with the stream scrypt derives from the password and the file's salt and
// limits; the same call encrypts and decrypts.
Result<void> applyPassword(std::array<std::uint8_t, kSecretKeyFileBytes>& raw, std::string_view password) {
  std::vector<std::uint8_t> stream(kEncryptedBytes);
  const std::uint64_t opslimit = loadLittleEndian(raw.data() + kOpslimitAt);
  const std::uint64_t memlimit = loadLittleEndian(raw.data() + kMemlimitAt);
  // A failure returns before the XOR, so `raw` is then unchanged.
  if (crypto_pwhash_scryptsalsa208sha256(stream.data(), stream.size(), password.data(), password.size(),
                                         raw.data() + kSaltAt, opslimit,
                                         static_cast<std::size_t>(memlimit)) != 0)
    return fail("cannot derive a key from the password: scrypt needs more memory than this machine gives (" +
                std::to_string(memlimit) + " bytes)");
  for (std::size_t i = 0; i < kEncryptedBytes; ++i) raw[kKeyIdAt + i] ^= stream[i];
  // The stream is as secret as the key: XORed with the file it gives the plaintext back.
  sodium_memzero(stream.data(), stream.size());
  return {};
}

bool allZero(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0; });
}

// The Ed25519 secret key is the seed followed by the public key; a key whose halves disagree signs nothing
// anyone can verify.
bool halvesAgree(const std::array<std::uint8_t, kSecretKeyBytes>& key) {
  std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> derivedPublic{};
  std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> derivedSecret{};
  crypto_sign_seed_keypair(derivedPublic.data(), derivedSecret.data(), key.data());
  // libsodium's secret key starts with the seed itself, so the first 32 bytes match by
  // construction and a difference can only come from the public half.
  const bool agree = std::equal(derivedSecret.begin(), derivedSecret.end(), key.begin());
  sodium_memzero(derivedSecret.data(), derivedSecret.size());
  return agree;
}

}  // namespace

// A plain memset on an object about to die may be optimized away; sodium_memzero is not. Each copy
// of the key has its own array and is wiped by its own destructor.
SecretKey::~SecretKey() {
  sodium_memzero(key.data(), key.size());
}

minisign::PublicKey SecretKey::publicKey() const {
  minisign::PublicKey publicKey;
  publicKey.keyId = keyId;
  // Takes the stored public half, bytes 32 to 63, without deriving it from the seed, so the result
  // is right only if the two halves agree.
  std::copy_n(key.begin() + crypto_sign_SEEDBYTES, publicKey.key.size(), publicKey.key.begin());
  return publicKey;
}

SecretKeyFile::~SecretKeyFile() {
  sodium_memzero(raw.data(), raw.size());
}

KdfLimits sensitiveKdfLimits() {
  return {crypto_pwhash_scryptsalsa208sha256_OPSLIMIT_SENSITIVE,
          crypto_pwhash_scryptsalsa208sha256_MEMLIMIT_SENSITIVE};
}

// Checks the form only. The checksum is left to unlockSecretKey, because in an encrypted file it
// cannot be read before the password is applied.
Result<SecretKeyFile> parseSecretKeyFile(std::string_view text, std::string_view source) {
  auto notAKey = [&] { return fail("`" + std::string(source) + "` is not a minisign secret key"); };
  const std::size_t firstEnd = text.find('\n');
  if (!text.starts_with(minisign::kUntrustedCommentPrefix) || firstEnd == std::string_view::npos)
    return notAKey();
  std::string_view line = text.substr(firstEnd + 1);
  // Without a second newline find() returns npos and the whole rest is taken; anything after the
  // second line is ignored.
  line = line.substr(0, line.find('\n'));
  if (line.ends_with('\r')) line.remove_suffix(1);

  SecretKeyFile file;
  std::vector<std::uint8_t> decoded(line.size());
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an `end` pointer, the decoder reports success even when it stops at a foreign character,
  // hence the check that it reached the end of the line. Decoded data is shorter than its Base64,
  // so a buffer of the line's size is enough.
  if (sodium_base642bin(decoded.data(), decoded.size(), line.data(), line.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != line.data() + line.size() || length != file.raw.size()) {
    sodium_memzero(decoded.data(), decoded.size());
    return notAKey();
  }
  std::copy_n(decoded.begin(), file.raw.size(), file.raw.begin());
  sodium_memzero(decoded.data(), decoded.size());

  if (field(file.raw, 0, 2) != minisign::kKeyAlgorithm ||
      field(file.raw, kChecksumAlgorithmAt, 2) != kChecksumAlgorithm)
    return fail("`" + std::string(source) + "` uses a signature or checksum algorithm other than minisign's");
  const std::string_view kdf = field(file.raw, kKdfAt, 2);
  if (kdf == kKdfScrypt) {
    file.encrypted = true;
  } else if (kdf != kKdfNone) {
    return fail("`" + std::string(source) + "` is protected by an unknown key derivation");
  }
  return file;
}

Result<SecretKey> unlockSecretKey(const SecretKeyFile& file, std::string_view password,
                                  std::string_view source) {
  // Decrypting a copy leaves `file` as it was, so the caller can try another password on it; the
  // copy is wiped when it goes out of scope.
  SecretKeyFile plain = file;
  if (file.encrypted) {
    auto decrypted = applyPassword(plain.raw, password);
    if (!decrypted) return decrypted.error();
  }
  SecretKey key;
  std::copy_n(plain.raw.begin() + kKeyIdAt, key.keyId.size(), key.keyId.begin());
  std::copy_n(plain.raw.begin() + kKeyAt, key.key.size(), key.key.begin());
  const std::string_view stored = field(plain.raw, kChecksumAt, kChecksumBytes);
  const auto expected = checksum(key.keyId, key.key);
  const bool checksumMatches =
      std::equal(expected.begin(), expected.end(), reinterpret_cast<const std::uint8_t*>(stored.data()));
  // A wrong password turns key id, key and checksum into noise, so a mismatch is reported as such.
  // Without encryption an all-zero checksum is accepted too, and then the agreement of the two key
  // halves is the only check left; it is required even when the checksum matches.
  if (file.encrypted) {
    if (!checksumMatches) return fail("Wrong password for that key");
  } else if ((!checksumMatches && !allZero(stored)) || !halvesAgree(key.key)) {
    return fail("`" + std::string(source) + "` is damaged: its secret key does not match its checksum");
  }
  return key;
}

Result<std::string> encodeSecretKeyFile(const SecretKey& key, std::optional<std::string_view> password,
                                        KdfLimits limits) {
  SecretKeyFile file;
  putField(file.raw, 0, minisign::kKeyAlgorithm);
  putField(file.raw, kChecksumAlgorithmAt, kChecksumAlgorithm);
  std::copy(key.keyId.begin(), key.keyId.end(), file.raw.begin() + kKeyIdAt);
  std::copy(key.key.begin(), key.key.end(), file.raw.begin() + kKeyAt);
  // Computed and stored before applyPassword, since the checksum lies inside the encrypted range.
  const auto sum = checksum(key.keyId, key.key);
  std::copy(sum.begin(), sum.end(), file.raw.begin() + kChecksumAt);
  if (password) {
    putField(file.raw, kKdfAt, kKdfScrypt);
    // Two files made with the same password, salt and limits would share one XOR stream, and
    // XORing them would cancel it out. The salt and limits stay readable in the file because
    // unlocking must derive the same stream.
    randombytes_buf(file.raw.data() + kSaltAt, kSaltBytes);
    storeLittleEndian(file.raw.data() + kOpslimitAt, limits.opslimit);
    storeLittleEndian(file.raw.data() + kMemlimitAt, limits.memlimit);
    auto encrypted = applyPassword(file.raw, *password);
    if (!encrypted) return encrypted.error();
  } else {
    putField(file.raw, kKdfAt, kKdfNone);
  }
  // 158 bytes make 212 Base64 characters, and the macro adds one for the NUL: 213, cut back to 212
  // below so that no NUL ends up inside the text.
  std::string base64(sodium_base64_ENCODED_LEN(file.raw.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(base64.data(), base64.size(), file.raw.data(), file.raw.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  base64.resize(base64.size() - 1);  // the terminating NUL
  std::string text =
      std::string(minisign::kUntrustedCommentPrefix) + std::string(kSecretKeyComment) + "\n" + base64 + "\n";
  sodium_memzero(base64.data(), base64.size());
  return text;
}

}  // namespace halvex::release
