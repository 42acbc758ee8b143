// The update feed's latest.json in its static form: the release's version, notes and publication date, and
// the platform entries (download URL and signature) under the keys this build's updater tries: the release
// archive's, and the Debian package's when there is one.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "base/semver.h"

namespace halvex::release {

// A release's Debian package, for the updater of a bundle that package installed.
struct DebianPackageRelease {
  std::string url;  // where the package will be downloaded from
  std::filesystem::path package;
  std::string signatureText;  // the minisign signature file of the package
};

struct ManifestRequest {
  base::Version version;
  std::string notes;
  std::string pubDate;  // RFC 3339
  std::string url;      // where the archive will be downloaded from
  std::filesystem::path archive;
  std::string signatureText;  // the minisign signature file of the archive
  std::string publicKeyText;  // the minisign public-key file the application carries
  std::optional<DebianPackageRelease> debianPackage;
};

// The release archive's platform keys, most specific first: "<target>-<arch>-app" and "<target>-<arch>".
std::vector<std::string> platformKeys();
// The Debian package's: "<target>-<arch>-deb" (its updater falls back to "<target>-<arch>", the archive's,
// and refuses it).
std::string debianPackageKey();

// The manifest's JSON text, written only after each signature verifies over its file with the public key
// exactly as the updater will check it, the signed version required and equal to the manifest's, the
// package being a Debian package, and after the text reads back as a release that offers each URL and
// signature to its kind of install. Errors: the updater's texts (verification, signed version, pub_date,
// URL) and file read failures.
Result<std::string> buildManifest(const ManifestRequest& request);

// The current time in RFC 3339 form, UTC, whole seconds ("2024-05-01T09:30:00Z").
std::string rfc3339Now();

}  // namespace halvex::release
