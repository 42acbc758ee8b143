/*
 * Takes the bytes of a signed update and replaces the installed bundle through apt, after a chain
 * of checks in which each step relies on the ones before it. The bytes are written into a staging
 * folder next to the bundle, their control fields are compared with the signed version, the tree
 * is extracted there, and the new executable is tried before apt-get runs. System programs get
 * paths, while the code's own file access goes through descriptors. A failed step returns its
 * error at once, and the staging folder's destructor cleans up on that return as on success.
 */
#include "services/updater/install/package_install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "base/os_error.h"
#include "base/try.h"
#include "base/unique_fd.h"
#include "release/debian_package.h"
#include "services/updater/bundle_path.h"
#include "services/updater/install/install_directories.h"
#include "services/updater/install/system_program.h"

namespace halvex::updater {
namespace {

constexpr const char* kPackageFile = "halvex.deb";
constexpr const char* kExtracted = "root";
// O_NOFOLLOW guards only the last component of a path, so these flags are used with one name at a
// time.
constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Creates the file and fails if the name already exists, since O_EXCL never reuses or truncates a
// file.
Result<void> writeAll(int directoryFd, const char* name, std::span<const std::uint8_t> bytes) {
  base::UniqueFd file(openat(directoryFd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file.valid()) return base::osError(errno);
  const std::uint8_t* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    // A write may take fewer bytes than asked: of 10 bytes, a result of 4 moves data on by 4 and
    // leaves 6 for the next turn.
    ssize_t written = write(file.get(), data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return base::osError(errno);
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  return {};
}

// A system program's answer, or its first complaint.
Result<std::string> ask(const std::vector<std::string>& argv) {
  // TRY returns early when there is no run to judge; a program that ran and failed is told by its
  // status below.
  auto run = TRY(runSystemProgram(argv, packageManagerEnvironment()));
  if (run.status != 0) {
    std::string reason = firstLineOf(run.err);
    if (reason.empty()) reason = "exited with status " + std::to_string(run.status);
    return fail(argv[0] + ": " + reason);
  }
  return run.out;
}

struct PackageFields {
  std::string name;
  std::string version;
  std::string architecture;
};

// Asks dpkg-deb for three lines in a fixed order and cuts them apart; the order of the format
// string must match that of `parts`.
Result<PackageFields> readFields(const std::string& packagePath) {
  auto shown = ask({std::string(kDpkgDeb), "--show",
                    "--showformat=${Package}\\n${Version}\\n${Architecture}\\n", packagePath});
  if (!shown) return shown.error();
  PackageFields fields;
  std::string* parts[] = {&fields.name, &fields.version, &fields.architecture};
  std::string_view rest = *shown;
  for (std::string* part : parts) {
    const std::size_t end = rest.find('\n');
    // Each field must end in a newline, so output cut short is refused instead of leaving a field
    // empty unnoticed.
    if (end == std::string_view::npos) return fail("dpkg-deb does not describe the package");
    *part = firstLineOf(rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
  return fields;
}

Result<std::string> machineArchitecture() {
  auto printed = TRY(ask({std::string(kDpkg), "--print-architecture"}));
  return firstLineOf(printed);
}

Result<void> checkFields(const PackageFields& fields, std::string_view signedVersion) {
  if (fields.name != kPackageName)
    return fail("the update is the package " + fields.name + ", not " + std::string(kPackageName));
  // The Debian version as written; the signed one may carry a leading "v".
  std::string_view wanted = signedVersion;
  while (wanted.starts_with('v')) wanted.remove_prefix(1);
  // The match is exact text: signed "v2.0.0" accepts "2.0.0" but not "2.0.0-1".
  if (fields.version != wanted)
    return fail("the package's version is " + fields.version + ", not the signed " +
                std::string(signedVersion));
  auto machine = TRY(machineArchitecture());
  // Also plain text, so a package whose architecture is "all" is refused as well.
  if (fields.architecture != machine)
    return fail("the package is built for " + fields.architecture + ", not for this machine's " + machine);
  return {};
}

// Opens the new package's bundle in the extracted tree at `rootFd`: at the place of the installed one,
// without following links.
Result<base::UniqueFd> openExtractedBundle(int rootFd, const std::filesystem::path& bundle) {
  // Works on a duplicate, so the caller's rootFd stays open while `current` is replaced on the way
  // down.
  base::UniqueFd current(fcntl(rootFd, F_DUPFD_CLOEXEC, 0));
  if (!current.valid()) return base::osError(errno);
  // relative_path() drops the leading "/"; openat would ignore the descriptor for an absolute path
  // and open the installed bundle's folders instead.
  for (const auto& component : bundle.relative_path()) {
    base::UniqueFd next(openat(current.get(), component.c_str(), kDirectoryFlags));
    if (!next.valid()) return fail("the package does not install " + bundle.string());
    current = std::move(next);
  }
  return current;
}

// What apt says when it could not install the package: another run holding dpkg's lock (apt names the
// holder while it waits), or its reason.
Error aptFailed(const ProgramRun& run) {
  const std::string reason = firstLineOf(run.err, "E: ");
  if (reason.find("dpkg frontend lock") != std::string::npos || reason.find("Could not get lock") == 0) {
    std::string holder = firstLineOf(run.out, "Waiting for cache lock: ");
    // Without a usable waiting line on standard output, the error line itself serves as the
    // description.
    if (holder.find("Could not get lock") != 0) holder = reason;
    while (holder.ends_with('.')) holder.pop_back();
    return fail("another package manager run is in progress, nothing was installed: " + holder);
  }
  if (reason.empty())
    return fail("apt-get could not install the package: it exited with status " + std::to_string(run.status));
  // apt's error line blames "held broken packages" for any dependency it cannot meet; the dependency
  // itself is listed on its standard output.
  constexpr std::string_view kUnmet = "The following packages have unmet dependencies:\n";
  // The line after this heading names the package and what it lacks, such as "halvex : Depends:
  // ... but it is not installable".
  if (auto at = run.out.find(kUnmet); at != std::string::npos)
    return fail("apt-get could not install the package: " + reason + " (" +
                firstLineOf(std::string_view(run.out).substr(at + kUnmet.size())) + ")");
  return fail("apt-get could not install the package: " + reason);
}

// Ties the staging folder's life to a scope. It borrows the parent descriptor, which must stay
// open until the destructor has run; a copy would remove the same folder a second time.
class StagingFolder {
 public:
  explicit StagingFolder(int parentFd) : parent_(parentFd) {}
  ~StagingFolder() { (void)directory_.remove(parent_); }
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;

  Result<void> create() {
    int errnum = 0;
    directory_ = InstallDirectory::create(parent_, kStagingPrefix, errnum);
    if (!directory_.valid()) return base::osError(errnum);
    return {};
  }
  int fd() const { return directory_.fd(); }
  const std::string& name() const { return directory_.name(); }

 private:
  int parent_;
  InstallDirectory directory_;
};

}  // namespace

Result<void> installPackageOver(const OwnBundle& bundle, std::span<const std::uint8_t> package,
                                std::string_view signedVersion, const PackageInstallOptions& options) {
  if (!isPackageBundle(bundle.bundle.get(), bundle.path))
    return fail(bundle.path.string() + " was not installed by the Debian package");
  if (!release::isDebianPackage(package)) return fail("the update is not a .deb package");

  // Runs before this install's own staging folder exists, so that folder cannot be among what is
  // cleared.
  removeInstallLeftovers(bundle.parent.get());
  StagingFolder staging(bundle.parent.get());
  TRY(staging.create());
  // Only root may change any folder on this path (openOwnBundle), so the programs may be handed paths.
  const std::filesystem::path stagingPath = bundle.path.parent_path() / staging.name();
  const std::string packagePath = (stagingPath / kPackageFile).string();
  TRY(writeAll(staging.fd(), kPackageFile, package));

  auto fields = TRY(readFields(packagePath));
  TRY(checkFields(fields, signedVersion));

  if (mkdirat(staging.fd(), kExtracted, 0700) != 0) return base::osError(errno);
  // Extracting with -x only unpacks files: it runs no maintainer scripts and leaves dpkg's
  // database alone.
  if (auto extracted = ask({std::string(kDpkgDeb), "-x", packagePath, (stagingPath / kExtracted).string()});
      !extracted) {
    return extracted.error();
  }
  base::UniqueFd root(openat(staging.fd(), kExtracted, kDirectoryFlags));
  if (!root.valid()) return base::osError(errno);
  auto newBundle = TRY(openExtractedBundle(root.get(), bundle.path));
  // A package without the marker would leave a bundle that later updates swap behind dpkg's back.
  if (!hasBundleMarker(newBundle.get()) || !isPackageBundle(newBundle.get(), bundle.path))
    return fail("the package does not mark " + bundle.path.string() + " as its bundle");
  // This runs code from the package, so it comes after the name, version, architecture and markers
  // have matched.
  if (auto starts = checkReleaseStarts(newBundle.get(), signedVersion, {.user = options.preflightUser});
      !starts) {
    return starts;
  }

  // --no-remove makes apt fail where it would otherwise have to remove a package. The default
  // timeout of 120 seconds becomes "DPkg::Lock::Timeout=120".
  auto run = runSystemProgram(
      {std::string(kAptGet), "install", "--yes", "--quiet", "--no-install-recommends", "--no-remove", "-o",
       "DPkg::Lock::Timeout=" + std::to_string(options.dpkgLockTimeout.count()), "-o", "Dpkg::Use-Pty=0",
       packagePath},
      packageManagerEnvironment());
  if (!run) return run.error();
  if (run->status != 0) return aptFailed(*run);
  return {};
}

}  // namespace halvex::updater
