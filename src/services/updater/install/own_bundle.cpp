/*
 * Finds the bundle folder the running program sits in and opens it together with its parent,
 * provided root owns each folder on the way and nobody else may write there. runningExecutable
 * supplies the path and the file's device and inode; openOwnBundle walks the path from / and then
 * checks that this very file is still in the last folder. The caller gets open descriptors of the
 * folders that were checked.
 */
#include "services/updater/install/own_bundle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>

#include "base/os_error.h"
#include "base/try.h"
#include "base/unique_fd.h"
#include "services/updater/bundle_path.h"

namespace halvex::updater {
namespace {

// O_NOFOLLOW covers only the last component, but the walk opens one at a time, so a link anywhere
// in the path is refused.
constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

Result<void> checkOwnership(int fd, const std::filesystem::path& shown, const FolderStatus& folderStatus) {
  struct stat info {};
  if (folderStatus(fd, info) != 0) return fail(shown.string() + ": " + base::osErrorText(errno));
  if (info.st_uid != 0) return fail("the folder " + shown.string() + " does not belong to root");
  // 0755 passes and 0775 does not. The sticky bit is no excuse: 1777 is refused too.
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return fail("the folder " + shown.string() + " may be written by users other than root");
  return {};
}

}  // namespace

Result<ExecutableIdentity> runningExecutable() {
  std::array<char, PATH_MAX> buffer{};
  // readlink writes no terminating zero, so the path is built from `length`.
  ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (length <= 0) return fail("cannot tell where this program is: " + base::osErrorText(errno));
  ExecutableIdentity identity;
  identity.path.assign(buffer.data(), buffer.data() + length);
  struct stat info {};
  // Follows the link to the running file itself, even if its path now names another file.
  if (stat("/proc/self/exe", &info) != 0)
    return fail("cannot tell where this program is: " + base::osErrorText(errno));
  identity.device = info.st_dev;
  identity.inode = info.st_ino;
  return identity;
}

Result<OwnBundle> openOwnBundle(const ExecutableIdentity& executable) {
  return openOwnBundle(executable, [](int fd, struct stat& info) { return fstat(fd, &info); });
}

Result<OwnBundle> openOwnBundle(const ExecutableIdentity& executable, const FolderStatus& folderStatus) {
  const std::filesystem::path& path = executable.path;
  if (!path.is_absolute() || path.lexically_normal() != path || !path.has_parent_path())
    return fail("this program's path " + path.string() + " is not a plain absolute path");
  const std::filesystem::path bundlePath = path.parent_path();

  base::UniqueFd parent;
  base::UniqueFd current(open("/", kDirectoryFlags));
  if (!current.valid()) return fail("/: " + base::osErrorText(errno));
  std::filesystem::path reached = "/";
  TRY(checkOwnership(current.get(), reached, folderStatus));
  // For /opt/Halvex, `current` goes from / to /opt to the bundle, and `parent` trails one step
  // behind, ending at /opt.
  for (const auto& component : bundlePath.relative_path()) {
    reached /= component;
    base::UniqueFd next(openat(current.get(), component.c_str(), kDirectoryFlags));
    if (!next.valid()) return fail(reached.string() + ": " + base::osErrorText(errno));
    TRY(checkOwnership(next.get(), reached, folderStatus));
    parent = std::move(current);
    current = std::move(next);
  }
  // No step was taken, so the program lies directly in /.
  if (!parent.valid()) return fail("this program does not sit in a bundle folder");

  struct stat found {};
  const std::string executableName = path.filename().string();
  // A replaced program has the same name but another inode.
  if (fstatat(current.get(), executableName.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(found.st_mode) || found.st_dev != executable.device || found.st_ino != executable.inode) {
    return fail("this program is no longer in " + bundlePath.string());
  }
  if (isProtectedDirectory(bundlePath, {}) || !hasBundleMarker(current.get()))
    return fail(bundlePath.string() + " is not a bundle that an install may replace");

  return OwnBundle{bundlePath, bundlePath.filename().string(), std::move(parent), std::move(current)};
}

}  // namespace halvex::updater
