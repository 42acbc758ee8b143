// The displayed texts of the release format's errors: reading a release feed, a minisign file or a
// signature, and naming this build's platform. The update flow prints them after its log prefix, so every
// text here is part of what users and support see: keep them character for character.
#pragma once

#include <string>
#include <string_view>

namespace halvex::release::errors {

inline constexpr std::string_view kUnsupportedArch =
    "Unsupported application architecture, expected one of `x86`, `x86_64`, `arm` or `aarch64`.";
inline constexpr std::string_view kUnsupportedOs =
    "Unsupported OS, expected one of `linux`, `darwin` or `windows`.";
inline constexpr std::string_view kUrlNotSet = "the `url` field was not set on the updater response";
inline constexpr std::string_view kSignatureNotSet =
    "the `signature` field was not set on the updater response";
inline constexpr std::string_view kSignedVersionMissing =
    "The update signature does not specify the version it was signed for, which `requireSignedVersion` "
    "requires. Re-sign and re-publish this release, or disable `requireSignedVersion`.";

// minisign's own texts.
inline constexpr std::string_view kInvalidEncoding = "Invalid encoding in minisign data";
inline constexpr std::string_view kVerificationFailed = "The signature verification failed";
inline constexpr std::string_view kUnexpectedAlgorithm = "Unexpected signature algorithm";
inline constexpr std::string_view kUnexpectedKeyId =
    "The signature was created with a different key than the one provided";
inline constexpr std::string_view kUnsupportedAlgorithm =
    "This signature algorithm is not supported by this implementation";

std::string platformNotFound(std::string_view key);
std::string fallbackPlatformsNotFound(std::string_view firstKey, std::string_view secondKey);
std::string signatureNotUtf8(std::string_view base64Text);
std::string signedVersionMismatch(std::string_view signedVersion, std::string_view announcedVersion);
std::string invalidPubDate(std::string_view dateError);

}  // namespace halvex::release::errors
