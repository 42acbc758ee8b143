// The update feed's latest.json in its static form: the release's version, notes and publication date, and
// one platform entry (download URL and signature) under each key this build's updater tries.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "base/semver.h"

namespace halvex::release {

struct ManifestRequest {
  base::Version version;
  std::string notes;
  std::string pubDate;  // RFC 3339
  std::string url;      // where the archive will be downloaded from
  std::filesystem::path archive;
  std::string signatureText;  // the minisign signature file of the archive
  std::string publicKeyText;  // the minisign public-key file the application carries
};

// The platform keys, most specific first: "<target>-<arch>-<package kind>" and "<target>-<arch>".
std::vector<std::string> platformKeys();

// The manifest's JSON text, written only after the signature verifies over the archive with the public key
// exactly as the updater will check it, the signed version required and equal to the manifest's, and after
// the text reads back as a release that offers this URL and signature. Errors: the updater's texts
// (verification, signed version, pub_date, URL) and archive read failures.
Result<std::string> buildManifest(const ManifestRequest& request);

// The current time in RFC 3339 form, UTC, whole seconds ("2024-05-01T09:30:00Z").
std::string rfc3339Now();

}  // namespace halvex::release
