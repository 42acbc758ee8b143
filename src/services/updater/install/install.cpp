#include "services/updater/install/install.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "base/file_replace.h"
#include "base/os_error.h"
#include "base/try.h"
#include "base/unique_fd.h"
#include "release/debian_package.h"
#include "release/target.h"
#include "services/updater/bundle_path.h"
#include "services/updater/errors.h"
#include "services/updater/install/install_directories.h"
#include "services/updater/install/privileged_install.h"
#include "services/updater/install/release_preflight.h"
#include "services/updater/install/tree_removal.h"

namespace halvex::updater {
namespace {

// The refusals that more rights can overcome.
bool permissionRefused(int errnum) {
  return errnum == EACCES || errnum == EPERM;
}

class Install {
 public:
  Install(int parentFd, std::string bundleName, std::filesystem::path shownParent,
          std::span<const std::uint8_t> archive, const InstallOptions& options)
      : parent_(parentFd),
        bundleName_(std::move(bundleName)),
        shownParent_(std::move(shownParent)),
        archive_(archive),
        options_(options) {}

  ~Install() {
    if (keepBoth_) return;
    (void)staging_.remove(parent_);
    if (!keepBackup_) (void)backup_.remove(parent_);
  }

  Result<void> run() {
    removeInstallLeftovers(parent_);
    // The running version is about to be replaced: what it replaced itself is of no use any more.
    removeKeptBundles(parent_);

    int errnum = 0;
    staging_ = InstallDirectory::create(parent_, kStagingPrefix, errnum);
    if (!staging_.valid()) return refused(errnum);
    backup_ = InstallDirectory::create(parent_, kBackupPrefix, errnum);
    if (!backup_.valid()) return refused(errnum);
    step(InstallStep::DirectoriesCreated);

    TRY(extract());
    step(InstallStep::Extracted);

    const SwapPlaces places{
        .bundle = {parent_, bundleName_},
        .staged = {staging_.fd(), std::string(kStagedBundleName)},
        .backup = {backup_.fd(), std::string(kBackedUpBundleName)},
    };
    if (auto failure = swapBundle(places, options_.renameOps ? *options_.renameOps : systemRenameOps())) {
      if (failure->oldBundleAtBackup) {
        keepBackup_ = true;
        return fail(base::osErrorText(failure->errnum) + "; the installed version was kept at " +
                    (shownParent_ / backup_.name() / kBackedUpBundleName).string());
      }
      return refused(failure->errnum);
    }
    // The new name must be on disk before the old bundle goes: until then, a power cut may bring back the
    // directory as it was, and the old bundle must still be there for it.
    if (int synced = sync(parent_); synced != 0) {
      keepBoth_ = true;
      return base::osError(synced);
    }
    step(InstallStep::Swapped);

    // Refreshes the bundle's modification time for the desktop's caches; the install is done either way.
    (void)utimensat(parent_, bundleName_.c_str(), nullptr, AT_SYMLINK_NOFOLLOW);
    if (options_.keep) keep();
    return {};
  }

 private:
  Result<void> extract() {
    const std::string root(kStagedBundleName);
    if (mkdirat(staging_.fd(), root.c_str(), 0700) != 0) return base::osError(errno);
    base::UniqueFd rootFd(
        openat(staging_.fd(), root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!rootFd.valid()) return base::osError(errno);
    ExtractOptions extractOptions;
    extractOptions.owner = options_.owner;
    extractOptions.clearedModeBits = options_.clearedModeBits;
    extractOptions.sync = options_.sync;
    if (options_.onStep) extractOptions.afterEntry = [this] { step(InstallStep::EntryExtracted); };
    if (auto extracted = extractBundleArchive(archive_, rootFd.get(), extractOptions); !extracted)
      return extracted;
    // An archive without the marker is not one of our bundles: installing it would leave an application
    // that cannot start or cannot be updated again.
    if (!hasBundleMarker(rootFd.get()))
      return fail("the update archive does not hold a bundle (no " + std::string(kBundleMarker) +
                  " beside its executable)");
    if (options_.preflight) return options_.preflight(rootFd.get());
    return {};
  }

  // The exchange left the old bundle in the staging directory, two renames in the backup directory. Should
  // keeping it fail, the install still stands: the old bundle then goes as it always did.
  void keep() {
    struct stat info {};
    const bool exchanged =
        fstatat(staging_.fd(), std::string(kStagedBundleName).c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    InstallDirectory& holder = exchanged ? staging_ : backup_;
    const std::string name = holder.name();
    const std::string bundle(exchanged ? kStagedBundleName : kBackedUpBundleName);
    auto kept = keepReplacedBundle(parent_, holder.release(), name, bundle);
    if (!kept) {
      std::fprintf(stderr, "[halvex updater] the replaced version was not kept: %s\n",
                   kept.error().message.c_str());
      (void)removeTree(parent_, name.c_str());
      return;
    }
    *options_.keep = std::move(kept).value();
  }

  int sync(int fd) const { return base::syncWith(options_.sync, fd); }

  // A step refused for lack of rights goes to the privileged install, once nothing of ours is left beside
  // the bundle; any other failure is reported as the system's error.
  Result<void> refused(int errnum) {
    if (!permissionRefused(errnum) || !options_.privileged) return base::osError(errnum);
    (void)staging_.remove(parent_);
    (void)backup_.remove(parent_);
    return options_.privileged();
  }

  void step(InstallStep reached) {
    if (options_.onStep) options_.onStep(reached);
  }

  int parent_;
  std::string bundleName_;
  std::filesystem::path shownParent_;
  std::span<const std::uint8_t> archive_;
  const InstallOptions& options_;
  InstallDirectory staging_;
  InstallDirectory backup_;
  bool keepBackup_ = false;
  // The swap may not be on disk: both bundles stay, for the next start's clean-up to take the old one.
  bool keepBoth_ = false;
};

// dpkg owns every file of a package's bundle: only the package manager may replace them, so the package
// goes to the root helper whatever the bundle's folder allows us.
Result<void> installPackage(const Update& update, std::span<const std::uint8_t> package,
                            const std::filesystem::path& executable) {
  if (!release::isDebianPackage(package)) return fail(std::string(errors::kNotADebianPackage));
  return installWithPkexec(PrivilegedInstall{
      .helper = executable.parent_path() / kBundleSwapHelperName,
      .version = update.version,
      .signature = update.signature,
      .archive = package,
      .request = PrivilegedRequest::PackageInstall,
  });
}

}  // namespace

Result<void> installBundle(const std::filesystem::path& bundle, std::span<const std::uint8_t> archive,
                           const InstallOptions& options) {
  auto real = TRY(checkBundle(bundle));
  base::UniqueFd parent(open(real.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!parent.valid()) return base::osError(errno);
  return installBundleAt(parent.get(), real.filename().string(), real.parent_path(), archive, options);
}

Result<void> installBundleAt(int parentFd, const std::string& bundleName,
                             const std::filesystem::path& shownParent, std::span<const std::uint8_t> archive,
                             const InstallOptions& options) {
  Install install(parentFd, bundleName, shownParent, archive, options);
  return install.run();
}

Result<void> install(const Update& update, std::span<const std::uint8_t> archive,
                     const std::filesystem::path& executable, PreviousVersion& previous) {
  previous = {};
  if (update.installKind == release::kDebKind) {
    // dpkg has replaced the old version: only the package manager can put it back.
    Result<void> installed = installPackage(update, archive, executable);
    if (installed) previous.keeper = PreviousVersion::Keeper::PackageManager;
    return installed;
  }
  InstallOptions options;
  options.keep = &previous.own;
  options.preflight = [&](int stagedBundleFd) { return checkReleaseStarts(stagedBundleFd, update.version); };
  options.privileged = [&] {
    previous.keeper = PreviousVersion::Keeper::Helper;
    return installWithPkexec(PrivilegedInstall{
        .helper = executable.parent_path() / kBundleSwapHelperName,
        .version = update.version,
        .signature = update.signature,
        .archive = archive,
    });
  };
  auto installed = installBundle(update.bundlePath, archive, options);
  if (!installed) {
    previous = {};
    return installed;
  }
  if (previous.own.directory.valid()) previous.keeper = PreviousVersion::Keeper::Self;
  return installed;
}

}  // namespace halvex::updater
