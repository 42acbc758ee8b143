// Verifying a release archive as the update feed describes it: the Base64 texts of the public key and of
// the signature file, the minisign check, then the version named in the trusted comment.
//
// One ReleaseVerifier per download, fed from the download's thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "release/minisign_verifier.h"

namespace halvex::release {

// Decodes standard, padded Base64 into UTF-8 text. Fails with the decoder's text ("Invalid symbol 33,
// offset 4.", "Invalid input length.", "Invalid padding.") or, for bytes that are not UTF-8, with the
// "The signature {} could not be decoded..." message naming the Base64 text.
Result<std::string> decodeBase64Text(std::string_view base64);

// The value of the first tab-separated field of the trusted comment that starts with "version:", if any.
std::optional<std::string_view> signedVersionField(std::string_view trustedComment);

// Two version texts name the same release: leading "v"s ignored, semantic-version equality when both
// parse, else the texts as written.
bool sameVersion(std::string_view left, std::string_view right);

// The first tab-separated field of the trusted comment that starts with "version:" must name the announced
// version (leading "v"s ignored; semantic-version equality when both parse, else the texts as written).
// Without such a field this passes unless `requireSignedVersion` is set.
Result<void> checkSignedVersion(std::string_view trustedComment, std::string_view announcedVersion,
                                bool requireSignedVersion);

class ReleaseVerifier {
 public:
  // Decodes and parses the key and the signature, and compares their key ids, before any byte arrives.
  static Result<ReleaseVerifier> start(std::string_view pubkeyBase64, std::string_view signatureBase64,
                                       std::string announcedVersion, bool requireSignedVersion);

  void update(std::span<const std::uint8_t> chunk) { verifier_.update(chunk); }
  // `archive` is every chunk given to update(), in order.
  Result<void> finish(std::span<const std::uint8_t> archive);
  // Authentic only once finish() succeeded.
  const std::string& trustedComment() const { return trustedComment_; }

 private:
  ReleaseVerifier(minisign::Verifier verifier, std::string trustedComment, std::string announcedVersion,
                  bool requireSignedVersion);

  minisign::Verifier verifier_;
  std::string trustedComment_;
  std::string announcedVersion_;
  bool requireSignedVersion_;
};

// One-shot form over an archive held in memory.
Result<void> verifyRelease(std::span<const std::uint8_t> archive, std::string_view pubkeyBase64,
                           std::string_view signatureBase64, std::string_view announcedVersion,
                           bool requireSignedVersion);

// The same with the signed version required; on success, that version's text as signed.
Result<std::string> verifySignedRelease(std::span<const std::uint8_t> archive, std::string_view pubkeyBase64,
                                        std::string_view signatureBase64, std::string_view announcedVersion);

}  // namespace halvex::release
