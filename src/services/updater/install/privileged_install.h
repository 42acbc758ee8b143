// The install with administrator rights, for a bundle whose directory we may not write (a bundle that root
// installed under /opt, say).
//
// The system's pkexec (/usr/bin/pkexec, never one found on the user's PATH) runs the helper program that
// sits beside the application's executable, with an argument vector (no shell is involved):
//   /usr/bin/pkexec <helper> <announced version> <signature (Base64)>
// and the archive on its standard input, after its length (helper_archive_stream.h); for a bundle the
// Debian package installed,
//   /usr/bin/pkexec <helper> --deb <announced version> <signature (Base64)>
// and the .deb on its standard input, after its length, which the helper installs through apt
// (package_install.h). The helper is started only when it and its folder belong to root and nobody else may
// write them: otherwise anyone could put a program of their own there and have the administrator run it as
// root.
//
// The helper takes no path from us: it installs only into the bundle it sits in (bundle_swap_helper.h). It
// checks the archive's signature again with the public key built into it (it runs as root and must not
// trust bytes an unprivileged process hands it), requires a signed version newer than its own, then runs the
// same install as the application would (install.h), the new tree owned by root.
//
// Blocks the calling worker thread until the helper ends (that includes the time the user takes to answer
// the authentication prompt). The polkit agent runs on its own; nothing here needs the main thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace halvex::updater {

inline constexpr std::string_view kBundleSwapHelperName = "halvex-bundle-swap";
inline constexpr std::string_view kSystemPkexec = "/usr/bin/pkexec";
// The helper's first argument that asks for a package install.
inline constexpr std::string_view kPackageInstallRequest = "--deb";

enum class PrivilegedRequest {
  BundleSwap,      // a release archive swapped for the bundle
  PackageInstall,  // a .deb installed through apt
};

struct PrivilegedInstall {
  std::filesystem::path helper;
  std::string version;                    // the Update's announced version
  std::string signature;                  // Base64 of the minisign signature file
  std::span<const std::uint8_t> archive;  // the release archive, or the .deb
  PrivilegedRequest request = PrivilegedRequest::BundleSwap;
  // The program that asks for authentication. The application always uses the system's; only tests name
  // a stand-in.
  std::filesystem::path pkexec{kSystemPkexec};
};

// Any failure, a helper that root does not own alone, a missing pkexec, a refused or cancelled
// authentication included, is "Failed to move the new app into place" ("Failed to install .deb package"
// for a package install); the helper's own reason goes to standard error.
Result<void> installWithPkexec(const PrivilegedInstall& request);

// Runs `request` (previous_version_requests.h) through pkexec and the helper at `helper`, under the same
// checks as installWithPkexec. Any failure is "Failed to move the new app into place".
Result<void> previousVersionRequestWithPkexec(const std::filesystem::path& helper, std::string_view request,
                                              const std::filesystem::path& pkexec = kSystemPkexec);

// True when `path` is owned by root and neither its group nor others may write it (symbolic links are not
// followed).
bool onlyRootMayChange(const std::filesystem::path& path);

}  // namespace halvex::updater
