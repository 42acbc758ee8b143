#include "services/updater/install/bundle_swap_helper.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/semver.h"
#include "release/signature.h"
#include "services/updater/bundle_path.h"
#include "services/updater/feed/state.h"
#include "services/updater/install/helper_archive_stream.h"
#include "services/updater/install/install.h"
#include "services/updater/install/own_bundle.h"
#include "services/updater/install/package_install.h"
#include "services/updater/install/previous_version_requests.h"
#include "services/updater/install/privileged_install.h"
#include "services/updater/install/release_preflight.h"

namespace halvex::updater {
namespace {

// Bounded before anything is read: the announced length against the largest archive an update may have.
Result<HelperArchive> readArchive(int fd) {
  return readHelperArchive(fd, TransferLimits{}.maxArchiveBytes);
}

// The refusal to swap a package's bundle, after the bundle's path.
constexpr const char* kPackagesBundle =
    " belongs to the Debian package: it is updated with a package, never swapped";

int failWith(const std::string& message) {
  std::fprintf(stderr, "halvex-bundle-swap: %s\n", message.c_str());
  return 1;
}

std::string_view withoutLeadingV(std::string_view text) {
  while (text.starts_with('v')) text.remove_prefix(1);
  return text;
}

// Both versions must parse, and an equal one is refused as well: a build 1.4.0 accepts neither
// 1.4.0 nor 1.3.9.
Result<void> requireNewer(std::string_view signedVersion, std::string_view ownVersion) {
  auto release = base::parseVersion(withoutLeadingV(signedVersion));
  if (!release)
    return fail("the release's signed version " + std::string(signedVersion) + " is not a version");
  auto own = base::parseVersion(ownVersion);
  if (!own) return fail("this build's version " + std::string(ownVersion) + " is not a version");
  if (!(*release > *own))
    return fail("the release " + std::string(signedVersion) + " is not newer than the installed " +
                std::string(ownVersion));
  return {};
}

// The user the new executable runs as: the one pkexec says asked for the update; root never, nobody when
// no other user is named.
PreflightUser preflightUser() {
  // Zero stands for "no usable user": a missing, malformed or zero PKEXEC_UID leaves it so, and
  // the lookup below then goes to nobody.
  uid_t uid = 0;
  if (const char* named = std::getenv("PKEXEC_UID"); named != nullptr) {
    std::string_view text(named);
    unsigned long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number; "1000x" stops before the end and is ignored.
    if (error == std::errc() && end == text.data() + text.size()) uid = static_cast<uid_t>(value);
  }
  const passwd* entry = uid != 0 ? getpwuid(uid) : nullptr;
  // Also reached when the uid was given but has no passwd entry.
  if (entry == nullptr) entry = getpwnam("nobody");
  if (entry == nullptr) return PreflightUser{65534, 65534};
  return PreflightUser{entry->pw_uid, entry->pw_gid};
}

// The package install (package_install.h): arguments --deb VERSION SIGNATURE, the .deb on `packageFd`.
int runPackageInstall(int argc, const char* const* argv, int packageFd, const HelperBuild& build) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s --deb VERSION SIGNATURE < PACKAGE\n", argv[0]);
    return 2;
  }
  const std::string version = argv[2];
  const std::string signature = argv[3];

  auto executable = runningExecutable();
  if (!executable) return failWith(executable.error().message);
  auto bundle = openOwnBundle(*executable);
  if (!bundle) return failWith(bundle.error().message);

  auto package = readArchive(packageFd);
  if (!package) return failWith(package.error().message);
  auto signedVersion = release::verifySignedRelease(package->bytes(), build.pubkeyBase64, signature, version);
  if (!signedVersion) return failWith(signedVersion.error().message);
  if (auto newer = requireNewer(*signedVersion, build.version); !newer)
    return failWith(newer.error().message);

  const PackageInstallOptions options{.preflightUser = preflightUser(),
                                      .dpkgLockTimeout = build.dpkgLockTimeout};
  if (auto installed = installPackageOver(*bundle, package->bytes(), *signedVersion, options); !installed)
    return failWith(installed.error().message);
  return 0;
}

}  // namespace

int runBundleSwapHelper(int argc, const char* const* argv, int archiveFd, const HelperBuild& build) {
  if (argc > 1 && argv[1] == kPackageInstallRequest) return runPackageInstall(argc, argv, archiveFd, build);
  if (argc == 2 && isPreviousVersionRequest(argv[1])) return runPreviousVersionRequest(argv[1]);
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s VERSION SIGNATURE < ARCHIVE\n", argc > 0 ? argv[0] : "helper");
    return 2;
  }
  const std::string version = argv[1];
  const std::string signature = argv[2];

  auto executable = runningExecutable();
  if (!executable) return failWith(executable.error().message);
  auto bundle = openOwnBundle(*executable);
  if (!bundle) return failWith(bundle.error().message);
  if (isPackageBundle(bundle->bundle.get(), bundle->path))
    return failWith(bundle->path.string() + kPackagesBundle);

  auto archive = readArchive(archiveFd);
  if (!archive) return failWith(archive.error().message);
  // Only a release signed with our key, for a version newer than this one, is ever installed with these
  // rights: an older signed release may carry a fault that was fixed since.
  auto signedVersion = release::verifySignedRelease(archive->bytes(), build.pubkeyBase64, signature, version);
  if (!signedVersion) return failWith(signedVersion.error().message);
  if (auto newer = requireNewer(*signedVersion, build.version); !newer)
    return failWith(newer.error().message);

  InstallOptions options;
  options.owner = FileOwner{0, 0};
  // Whatever modes the archive was packed with: a folder or file of root's bundle that another user could
  // write would let that user replace what root runs (this helper among it).
  options.clearedModeBits = S_IWGRP | S_IWOTH;
  // Kept root's beside the new bundle; its lock ends with this process, and the application asks for it
  // to be dropped or swapped back (previous_version_requests.h).
  KeptBundle kept;
  options.keep = &kept;
  const PreflightOptions preflight{.user = preflightUser()};
  options.preflight = [&](int stagedBundleFd) {
    return checkReleaseStarts(stagedBundleFd, *signedVersion, preflight);
  };
  if (auto installed = installBundleAt(bundle->parent.get(), bundle->name, bundle->path.parent_path(),
                                       archive->bytes(), options);
      !installed) {
    return failWith(installed.error().message);
  }
  return 0;
}

}  // namespace halvex::updater
