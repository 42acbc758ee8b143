#include "release/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <vector>

#include "release/errors.h"

namespace halvex::release::minisign {
namespace {

// The decoded key line and signature line, field by field: an algorithm, the key id, then the key or the
// signature.
constexpr std::size_t kAlgorithmBytes = 2;
constexpr std::size_t kAlgorithmAt = 0;
constexpr std::size_t kKeyIdAt = kAlgorithmAt + kAlgorithmBytes;
constexpr std::size_t kPayloadAt = kKeyIdAt + kKeyIdBytes;
constexpr std::size_t kKeyLineBytes = kPayloadAt + kPublicKeyBytes;
constexpr std::size_t kSignatureLineBytes = kPayloadAt + kSignatureBytes;

template <std::size_t N>
std::string_view algorithmOf(const std::array<std::uint8_t, N>& line) {
  return {reinterpret_cast<const char*>(line.data()) + kAlgorithmAt, kAlgorithmBytes};
}

Error invalidEncoding() {
  return fail(std::string(errors::kInvalidEncoding));
}

// Splits on "\n", dropping a "\r" before it and a final empty line, as minisign's line reader does.
std::vector<std::string_view> splitLines(std::string_view text) {
  // The returned views point into `text`, which must outlive them. "a\r\nb\n" gives "a" and "b",
  // but "a\n\n" gives "a" and an empty line.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Decodes one Base64 line that must hold exactly `size` bytes.
bool decodeExact(std::string_view line, std::uint8_t* out, std::size_t size) {
  // An empty line decodes to nothing. It never reaches libsodium, whose output pointer must not be null
  // (the data of an empty buffer).
  if (line.empty()) return size == 0;
  // Base64 yields at most three bytes per four characters, so a buffer as long as the line always
  // suffices.
  std::vector<std::uint8_t> buffer(line.size());
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(buffer.data(), buffer.size(), line.data(), line.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0)
    return false;
  // Given an `end` pointer, libsodium succeeds even when it stops early, so leftover characters
  // must be detected here; the length test refuses lines that decode cleanly to another size.
  if (end != line.data() + line.size() || length != size) return false;
  std::copy_n(buffer.begin(), size, out);
  return true;
}

}  // namespace

Result<PublicKey> parsePublicKey(std::string_view fileText) {
  auto lines = splitLines(fileText);
  if (lines.size() < 2 || !lines[0].starts_with(kUntrustedCommentPrefix)) return invalidEncoding();
  std::array<std::uint8_t, kKeyLineBytes> raw{};
  if (!decodeExact(lines[1], raw.data(), raw.size())) return invalidEncoding();
  if (algorithmOf(raw) != kKeyAlgorithm) return fail(std::string(errors::kUnexpectedAlgorithm));
  PublicKey key;
  std::copy_n(raw.begin() + kKeyIdAt, kKeyIdBytes, key.keyId.begin());
  std::copy_n(raw.begin() + kPayloadAt, kPublicKeyBytes, key.key.begin());
  return key;
}

Result<Signature> parseSignature(std::string_view fileText) {
  auto lines = splitLines(fileText);
  if (lines.size() < 4 || !lines[0].starts_with(kUntrustedCommentPrefix) ||
      !lines[2].starts_with(kTrustedCommentPrefix))
    return invalidEncoding();
  std::array<std::uint8_t, kSignatureLineBytes> raw{};
  if (!decodeExact(lines[1], raw.data(), raw.size())) return invalidEncoding();
  Signature signature;
  std::string_view algorithm = algorithmOf(raw);
  if (algorithm == kPrehashedAlgorithm) {
    signature.algorithm = SignatureAlgorithm::Prehashed;
  } else if (algorithm == kLegacyAlgorithm) {
    signature.algorithm = SignatureAlgorithm::Legacy;
  } else {
    return fail(std::string(errors::kUnsupportedAlgorithm));
  }
  std::copy_n(raw.begin() + kKeyIdAt, kKeyIdBytes, signature.keyId.begin());
  std::copy_n(raw.begin() + kPayloadAt, kSignatureBytes, signature.signature.begin());
  signature.trustedComment = std::string(lines[2].substr(kTrustedCommentPrefix.size()));
  if (!decodeExact(lines[3], signature.globalSignature.data(), kSignatureBytes)) return invalidEncoding();
  return signature;
}

}  // namespace halvex::release::minisign
