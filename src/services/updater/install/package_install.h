// The root helper's install of a signed release's Debian package over the bundle that package installed.
//
// dpkg owns every file of such a bundle, so nothing here writes into it: the package manager installs the
// new package, and dpkg's database then names the new version and the new files. The .deb arrives as bytes
// whose signature and signed version the helper has checked (bundle_swap_helper.h). Before anything
// changes, it must be a .deb; dpkg-deb must say that it is the package "halvex", of the signed version and
// for this machine's architecture; and its executable, extracted with dpkg-deb into a staging folder beside
// the bundle, must start as the user who asked (release_preflight.h). Then
//   /usr/bin/apt-get install --no-install-recommends ... /<staging folder>/halvex.deb
// installs it, so that a dependency the release adds comes from the configured repositories. apt waits a
// bounded time for dpkg's lock, removes no other package, and asks nothing. The staging folder is removed
// at the end.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/result.h"
#include "services/updater/install/own_bundle.h"
#include "services/updater/install/release_preflight.h"

namespace halvex::updater {

inline constexpr std::string_view kPackageName = "halvex";
inline constexpr std::string_view kDpkgDeb = "/usr/bin/dpkg-deb";
inline constexpr std::string_view kDpkg = "/usr/bin/dpkg";
inline constexpr std::string_view kAptGet = "/usr/bin/apt-get";

struct PackageInstallOptions {
  PreflightUser preflightUser;
  // How long apt waits for another package manager run to end before it gives up.
  std::chrono::seconds dpkgLockTimeout{120};
};

// Installs `package` over `bundle` (the helper's own, opened by openOwnBundle). Fails with one line, and
// nothing changed: the bundle is no package's, the bytes are no .deb, dpkg-deb names another package,
// version or architecture, the preflight fails, another package manager run holds dpkg's lock, or apt
// cannot install it (apt's reason).
Result<void> installPackageOver(const OwnBundle& bundle, std::span<const std::uint8_t> package,
                                std::string_view signedVersion, const PackageInstallOptions& options);

}  // namespace halvex::updater
