/*
 * Takes a release from Base64 texts to a verdict. ReleaseVerifier::start decodes and parses the
 * key and signature, update passes chunks to the minisign verifier, and finish checks the
 * signatures before comparing the signed version with the announced one. The one-shot functions at
 * the end run the same sequence with the archive as a single chunk.
 */
#include "release/signature.h"

#include <sodium.h>

#include <optional>
#include <vector>

#include "base/semver.h"
#include "base/try.h"
#include "release/errors.h"

namespace halvex::release {
namespace {

bool isBase64Symbol(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// libsodium only says "no"; name the first thing wrong the way a Base64 decoder reports it.
std::string describeBase64Failure(std::string_view text) {
  // "AA=A" gives symbol 65 at offset 3, because nothing but "=" may follow a "=". Five valid
  // symbols give the length error, and "A===" passes both tests and ends as a padding error.
  size_t padding = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '=') {
      ++padding;
    } else if (!isBase64Symbol(c) || padding > 0) {
      return "Invalid symbol " + std::to_string(static_cast<unsigned char>(c)) + ", offset " +
             std::to_string(i) + ".";
    }
  }
  if (text.size() % 4 != 0) return "Invalid input length.";
  return "Invalid padding.";
}

bool isUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    auto lead = static_cast<unsigned char>(text[i]);
    // A continuation byte (0x80 to 0xBF) in lead position matches no pattern, gets length 0 and is
    // refused.
    size_t length = lead < 0x80           ? 1
                    : (lead >> 5) == 0x6  ? 2
                    : (lead >> 4) == 0xE  ? 3
                    : (lead >> 3) == 0x1E ? 4
                                          : 0;
    if (length == 0 || i + length > text.size()) return false;
    // The shift leaves the lead byte's payload bits: 0x1F for length 2, 0x0F for 3, 0x07 for 4. C3
    // A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
    std::uint32_t codePoint = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // Indexed by sequence length. It refuses overlong forms such as C0 80, which yields 0 where
    // two bytes need at least 0x80; surrogates and values above 0x10FFFF are refused beside it.
    static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (codePoint < kSmallest[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
      return false;
    i += length;
  }
  return true;
}

// "vv1.5.0" becomes "1.5.0"; an upper-case "V" stays.
std::string_view withoutLeadingV(std::string_view text) {
  while (text.starts_with('v')) text.remove_prefix(1);
  return text;
}

}  // namespace

bool sameVersion(std::string_view left, std::string_view right) {
  auto leftVersion = base::parseVersion(withoutLeadingV(left));
  auto rightVersion = base::parseVersion(withoutLeadingV(right));
  if (leftVersion && rightVersion) return *leftVersion == *rightVersion;
  // Compares the original texts, so here a leading "v" does count as a difference.
  return left == right;
}

// The result is a view into trustedComment, which must outlive it. "timestamp:1\tversion:1.5.0"
// yields "1.5.0"; a bare "version:" yields an empty text, which still counts as a field.
std::optional<std::string_view> signedVersionField(std::string_view trustedComment) {
  constexpr std::string_view kVersionField = "version:";
  std::string_view rest = trustedComment;
  while (true) {
    size_t tab = rest.find('\t');
    std::string_view field = rest.substr(0, tab);
    if (field.starts_with(kVersionField)) return field.substr(kVersionField.size());
    if (tab == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(tab + 1);
  }
}

Result<std::string> decodeBase64Text(std::string_view base64) {
  // Three bytes for each full group of four, plus three for a partial group; this also keeps the
  // buffer non-empty for empty input.
  std::vector<unsigned char> bytes(base64.size() / 4 * 3 + 3);
  size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium stops at a foreign character and still returns 0: "AAAA!" ends
  // at offset 4. Comparing end with the input's end turns that into a failure.
  if (sodium_base642bin(bytes.data(), bytes.size(), base64.data(), base64.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != base64.data() + base64.size())
    return fail(describeBase64Failure(base64));
  std::string text(reinterpret_cast<const char*>(bytes.data()), length);
  if (!isUtf8(text)) return fail(errors::signatureNotUtf8(base64));
  return text;
}

Result<void> checkSignedVersion(std::string_view trustedComment, std::string_view announcedVersion,
                                bool requireSignedVersion) {
  // A field that is present must match even when none is required; the flag only decides what its
  // absence means.
  if (auto signedVersion = signedVersionField(trustedComment)) {
    if (!sameVersion(*signedVersion, announcedVersion))
      return fail(errors::signedVersionMismatch(*signedVersion, announcedVersion));
    return {};
  }
  if (requireSignedVersion) return fail(std::string(errors::kSignedVersionMissing));
  return {};
}

ReleaseVerifier::ReleaseVerifier(minisign::Verifier verifier, std::string trustedComment,
                                 std::string announcedVersion, bool requireSignedVersion)
    : verifier_(std::move(verifier)),
      trustedComment_(std::move(trustedComment)),
      announcedVersion_(std::move(announcedVersion)),
      requireSignedVersion_(requireSignedVersion) {}

Result<ReleaseVerifier> ReleaseVerifier::start(std::string_view pubkeyBase64,
                                               std::string_view signatureBase64, std::string announcedVersion,
                                               bool requireSignedVersion) {
  auto keyText = TRY(decodeBase64Text(pubkeyBase64));
  auto signatureText = TRY(decodeBase64Text(signatureBase64));
  auto key = TRY(minisign::parsePublicKey(keyText));
  auto signature = TRY(minisign::parseSignature(signatureText));
  auto verifier = TRY(minisign::Verifier::start(key, signature));
  return ReleaseVerifier(std::move(verifier), signature.trustedComment, std::move(announcedVersion),
                         requireSignedVersion);
}

Result<void> ReleaseVerifier::finish(std::span<const std::uint8_t> archive) {
  // This must come first: the global signature is what vouches for the comment that the version is
  // read from.
  TRY(verifier_.finish(archive));
  return checkSignedVersion(trustedComment_, announcedVersion_, requireSignedVersion_);
}

Result<void> verifyRelease(std::span<const std::uint8_t> archive, std::string_view pubkeyBase64,
                           std::string_view signatureBase64, std::string_view announcedVersion,
                           bool requireSignedVersion) {
  auto verifier = ReleaseVerifier::start(pubkeyBase64, signatureBase64, std::string(announcedVersion),
                                         requireSignedVersion);
  if (!verifier) return verifier.error();
  verifier->update(archive);
  return verifier->finish(archive);
}

Result<std::string> verifySignedRelease(std::span<const std::uint8_t> archive, std::string_view pubkeyBase64,
                                        std::string_view signatureBase64, std::string_view announcedVersion) {
  auto verifier =
      TRY(ReleaseVerifier::start(pubkeyBase64, signatureBase64, std::string(announcedVersion), true));
  verifier.update(archive);
  // The version found next is a view into the local verifier's comment, so it is copied into a
  // string before returning.
  TRY(verifier.finish(archive));
  // finish() has just required the field.
  return std::string(signedVersionField(verifier.trustedComment()).value_or(""));
}

}  // namespace halvex::release
