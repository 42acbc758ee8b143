/*
 * Replaces an installed application bundle with the one held in an update archive. installBundle
 * checks the bundle path and runs one Install, which creates a staging and a backup directory
 * beside the bundle, extracts the archive into staging, looks for the bundle marker, and then has
 * swapBundle exchange old and new. The descriptor of the bundle's parent directory is opened first
 * and anchors the later steps. If creating those directories or swapping is refused for lack of
 * rights, the work goes to the `privileged` callback, which install() fills with the pkexec route.
 */
#include "services/updater/install.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "services/updater/bundle_path.h"
#include "services/updater/errors.h"
#include "services/updater/file_descriptor.h"
#include "services/updater/install_directories.h"
#include "services/updater/privileged_install.h"

namespace halvex::updater {
namespace {

// The refusals that more rights can overcome.
bool permissionRefused(int errnum) {
  // A full disk (ENOSPC) or a read-only file system (EROFS) does not count: the privileged install
  // would meet the same obstacle, so refused() reports those as they are.
  return errnum == EACCES || errnum == EPERM;
}

// One attempt at an install, used for a single run(). It borrows the archive bytes and the
// options, so both must outlive it.
class Install {
 public:
  Install(std::filesystem::path bundle, std::span<const std::uint8_t> archive, const InstallOptions& options)
      : bundle_(std::move(bundle)), archive_(archive), options_(options) {}

  // Cleans up after success and failure alike. The body runs before the members are destroyed, so
  // parent_ is still open here.
  ~Install() {
    (void)staging_.remove(parent_.get());
    if (!keepBackup_) (void)backup_.remove(parent_.get());
  }

  Result<void> run() {
    parent_.reset(open(bundle_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent_.valid()) return osError(errno);
    removeInstallLeftovers(parent_.get());

    int errnum = 0;
    staging_ = InstallDirectory::create(parent_.get(), kStagingPrefix, errnum);
    if (!staging_.valid()) return refused(errnum);
    backup_ = InstallDirectory::create(parent_.get(), kBackupPrefix, errnum);
    if (!backup_.valid()) return refused(errnum);
    step(InstallStep::DirectoriesCreated);

    if (auto extracted = extract(); !extracted) return extracted;
    step(InstallStep::Extracted);

    // Each place is a directory descriptor plus a name. Staging and backup were created in the
    // bundle's own parent directory, because a rename cannot cross file systems.
    const std::string bundleName = bundle_.filename().string();
    const SwapPlaces places{
        .bundle = {parent_.get(), bundleName},
        .staged = {staging_.fd(), std::string(kStagedBundleName)},
        .backup = {backup_.fd(), std::string(kBackedUpBundleName)},
    };
    if (auto failure = swapBundle(places, options_.renameOps ? *options_.renameOps : systemRenameOps())) {
      if (failure->oldBundleAtBackup) {
        // Set before the message is built: from here on the backup holds the user's only installed
        // version, and the destructor would delete it. This case does not go to the privileged
        // install either, even for EACCES.
        keepBackup_ = true;
        return fail(osErrorText(failure->errnum) + "; the installed version was kept at " +
                    (bundle_.parent_path() / backup_.name() / kBackedUpBundleName).string());
      }
      return refused(failure->errnum);
    }
    step(InstallStep::Swapped);

    // Refreshes the bundle's modification time for the desktop's caches; the install is done either way.
    (void)utimensat(parent_.get(), bundleName.c_str(), nullptr, AT_SYMLINK_NOFOLLOW);
    return {};
  }

 private:
  Result<void> extract() {
    const std::string root(kStagedBundleName);
    // Private while it is being filled; the extraction gives the root its final mode as its last
    // change.
    if (mkdirat(staging_.fd(), root.c_str(), 0700) != 0) return osError(errno);
    UniqueFd rootFd(openat(staging_.fd(), root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!rootFd.valid()) return osError(errno);
    ExtractOptions extractOptions;
    extractOptions.owner = options_.owner;
    if (options_.onStep) extractOptions.afterEntry = [this] { step(InstallStep::EntryExtracted); };
    if (auto extracted = extractBundleArchive(archive_, rootFd.get(), extractOptions); !extracted)
      return extracted;
    // An archive without the marker is not one of our bundles: installing it would leave an application
    // that cannot start or cannot be updated again.
    if (!hasBundleMarker(rootFd.get()))
      return fail("the update archive does not hold a bundle (no " + std::string(kBundleMarker) +
                  " beside its executable)");
    return {};
  }

  // A step refused for lack of rights goes to the privileged install, once nothing of ours is left beside
  // the bundle; any other failure is reported as the system's error.
  Result<void> refused(int errnum) {
    // The caller passes the error number along because the cleanup below may overwrite errno. The
    // destructor calls remove on both directories again, so a second call has to be harmless.
    if (!permissionRefused(errnum) || !options_.privileged) return osError(errnum);
    (void)staging_.remove(parent_.get());
    (void)backup_.remove(parent_.get());
    return options_.privileged();
  }

  void step(InstallStep reached) {
    if (options_.onStep) options_.onStep(reached);
  }

  std::filesystem::path bundle_;
  std::span<const std::uint8_t> archive_;
  const InstallOptions& options_;
  UniqueFd parent_;
  InstallDirectory staging_;
  InstallDirectory backup_;
  bool keepBackup_ = false;
};

}  // namespace

Result<void> installBundle(const std::filesystem::path& bundle, std::span<const std::uint8_t> archive,
                           const InstallOptions& options) {
  auto real = checkBundle(bundle);
  if (!real) return real.error();
  Install install(std::move(*real), archive, options);
  return install.run();
}

Result<void> install(const Update& update, std::span<const std::uint8_t> archive,
                     const std::filesystem::path& executable) {
  InstallOptions options;
  // Capturing by reference works because installBundle calls this before it returns, while
  // `update`, `archive` and `executable` are still alive.
  options.privileged = [&] {
    return installWithPkexec(PrivilegedInstall{
        .bundle = update.bundlePath,
        .helper = executable.parent_path() / kBundleSwapHelperName,
        .version = update.version,
        .signature = update.signature,
        .archive = archive,
    });
  };
  return installBundle(update.bundlePath, archive, options);
}

}  // namespace halvex::updater
