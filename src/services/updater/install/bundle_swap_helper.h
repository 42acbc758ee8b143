// The privileged half of an install (see privileged_install.h): what the helper program does once pkexec
// has started it as root.
#pragma once

#include <chrono>
#include <string_view>

namespace halvex::updater {

// What the helper was built with.
struct HelperBuild {
  std::string_view pubkeyBase64;  // the key that signs releases
  std::string_view version;       // the helper's own version: the bundle's, since they ship together
  std::chrono::seconds dpkgLockTimeout{120};  // a package install's wait for dpkg's lock
};

// Arguments: <program> <announced version> <signature (Base64)>; the archive arrives on `archiveFd`, after
// its length (helper_archive_stream.h). Takes no path: the bundle is the one that holds this program
// (own_bundle.h). Verifies the archive against the built-in key and requires a signed version newer than
// the build's, runs the new executable's `--version` as the user who asked (pkexec's PKEXEC_UID; never
// root), then installs the release over the bundle, every file owned by root and written by root alone,
// and keeps the replaced bundle root's beside it; a bundle that the Debian package installed it never swaps.
// Arguments: <program> --deb <announced version> <signature (Base64)>, the .deb on `archiveFd`, after its
// length: the same checks of the signature and the version, then the package install of package_install.h.
// With the one argument "--roll-back" or "--drop-previous" it acts on the kept bundle instead
// (previous_version_requests.h).
// Returns the exit status: 0 on success, 1 on a refusal or failure (one line on standard error), 2 for
// wrong arguments.
int runBundleSwapHelper(int argc, const char* const* argv, int archiveFd, const HelperBuild& build);

}  // namespace halvex::updater
