// The displayed texts of the updater's own errors. The update flow prints them after its log prefix, so
// every text here is part of what users and support see: keep them character for character.
//
// Errors that come from a library (HTTP client, JSON reader, Base64 decoder, URL and version parsers, the
// operating system) carry that library's text and are built where they happen.
// The texts of the release format (the feed, minisign files and signatures) are in release/errors.h.
#pragma once

#include <string>
#include <string_view>

namespace halvex::updater::errors {

inline constexpr std::string_view kNoEndpoints = "Updater does not have any endpoints set.";
inline constexpr std::string_view kNoValidRelease = "Could not fetch a valid release JSON from the remote";
inline constexpr std::string_view kNoBundlePath = "Failed to determine updater package extract path.";
inline constexpr std::string_view kMoveFailed = "Failed to move the new app into place";
// A package install that the root helper refused or apt could not finish (its reason is on standard error).
inline constexpr std::string_view kDebInstallFailed = "Failed to install .deb package";
// The download for a package install is no Debian package (the feed fell back to another entry, say).
inline constexpr std::string_view kNotADebianPackage =
    "the update for this Debian package install is not a .deb package";
inline constexpr std::string_view kInsecureEndpoint =
    "The configured updater endpoint must use a secure protocol like `https`.";
inline constexpr std::string_view kInvalidHeaderName = "invalid HTTP header name";
inline constexpr std::string_view kInvalidHeaderValue = "failed to parse header value";

// "`Download request failed with status: 404 Not Found`": the status message in backquotes.
std::string downloadStatus(long status);
// A request that failed at its proxy: the proxy's address (never its credentials) and libcurl's text.
std::string proxyFailed(std::string_view proxy, std::string_view detail);
// The desktop's proxy settings could not be read for a request.
std::string proxyLookupFailed(std::string_view detail);
// The wrapper for any failure to read the "updater" configuration section.
std::string deserializingSettings(std::string_view error);

// The standard reason phrase of an HTTP status, or "<unknown status code>".
std::string_view reasonPhrase(long status);

}  // namespace halvex::updater::errors
