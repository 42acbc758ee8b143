#include "services/updater/install/tree_removal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/os_error.h"
#include "base/unique_fd.h"

namespace halvex::updater {
namespace {

// Removes everything inside the directory open at `fd`.
Result<void> emptyDirectory(base::UniqueFd fd) {
  struct stat info {};
  if (fstat(fd.get(), &info) != 0) return base::osError(errno);
  if ((info.st_mode & S_IRWXU) != S_IRWXU) fchmod(fd.get(), (info.st_mode & 07777) | S_IRWXU);
  base::DirectoryStream directory = base::openDirectoryStream(std::move(fd));
  if (!directory) return base::osError(errno);
  Result<void> outcome;
  errno = 0;
  while (const dirent* entry = readdir(directory.get())) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    Result<void> removed = removeTree(dirfd(directory.get()), name.c_str());
    if (!removed && outcome) outcome = removed;
    errno = 0;
  }
  if (errno != 0 && outcome) outcome = base::osError(errno);
  return outcome;
}

}  // namespace

Result<void> removeTree(int parentFd, const char* name) {
  if (unlinkat(parentFd, name, 0) == 0) return {};
  if (errno == ENOENT) return {};
  // unlinkat gives EISDIR for a directory on Linux (EPERM elsewhere); anything else is a real failure.
  const int unlinkError = errno;
  if (unlinkError != EISDIR && unlinkError != EPERM) return base::osError(unlinkError);
  base::UniqueFd fd(openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) {
    if (errno == ENOENT) return {};
    // Not a directory after all: the unlink was refused for its own reason (an immutable parent, say).
    return base::osError(errno == ENOTDIR || errno == ELOOP ? unlinkError : errno);
  }
  Result<void> emptied = emptyDirectory(std::move(fd));
  if (unlinkat(parentFd, name, AT_REMOVEDIR) != 0 && errno != ENOENT) {
    if (!emptied) return emptied;
    return base::osError(errno);
  }
  return {};
}

}  // namespace halvex::updater
