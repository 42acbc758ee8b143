// The displayed texts of the updater's own errors. The update flow prints them after its log prefix, so
// every text here is part of what users and support see: keep them character for character.
//
// Errors that come from a library (HTTP client, JSON reader, Base64 decoder, URL and version parsers, the
// operating system) carry that library's text and are built where they happen.
#pragma once

#include <string>
#include <string_view>

namespace halvex::updater::errors {

inline constexpr std::string_view kNoEndpoints = "Updater does not have any endpoints set.";
inline constexpr std::string_view kNoValidRelease = "Could not fetch a valid release JSON from the remote";
inline constexpr std::string_view kUnsupportedArch =
    "Unsupported application architecture, expected one of `x86`, `x86_64`, `arm` or `aarch64`.";
inline constexpr std::string_view kUnsupportedOs =
    "Unsupported OS, expected one of `linux`, `darwin` or `windows`.";
inline constexpr std::string_view kNoBundlePath = "Failed to determine updater package extract path.";
inline constexpr std::string_view kMoveFailed = "Failed to move the new app into place";
inline constexpr std::string_view kInsecureEndpoint =
    "The configured updater endpoint must use a secure protocol like `https`.";
inline constexpr std::string_view kUrlNotSet = "the `url` field was not set on the updater response";
inline constexpr std::string_view kSignatureNotSet =
    "the `signature` field was not set on the updater response";
inline constexpr std::string_view kInvalidHeaderName = "invalid HTTP header name";
inline constexpr std::string_view kInvalidHeaderValue = "failed to parse header value";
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
// "`Download request failed with status: 404 Not Found`": the status message in backquotes.
std::string downloadStatus(long status);
std::string signatureNotUtf8(std::string_view base64Text);
std::string signedVersionMismatch(std::string_view signedVersion, std::string_view announcedVersion);
std::string invalidPubDate(std::string_view dateError);
// A request that failed at its proxy: the proxy's address (never its credentials) and libcurl's text.
std::string proxyFailed(std::string_view proxy, std::string_view detail);
// The desktop's proxy settings could not be read for a request.
std::string proxyLookupFailed(std::string_view detail);
// The wrapper for any failure to read the "updater" configuration section.
std::string deserializingSettings(std::string_view error);

// The standard reason phrase of an HTTP status, or "<unknown status code>".
std::string_view reasonPhrase(long status);

}  // namespace halvex::updater::errors
