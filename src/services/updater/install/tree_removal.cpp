#include "services/updater/install/tree_removal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "services/updater/file_descriptor.h"

namespace halvex::updater {
namespace {

// Removes everything inside the directory open at `fd` (which this call takes over).
Result<void> emptyDirectory(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    int error = errno;
    close(fd);
    return osError(error);
  }
  if ((info.st_mode & S_IRWXU) != S_IRWXU) fchmod(fd, (info.st_mode & 07777) | S_IRWXU);
  DIR* directory = fdopendir(fd);
  if (directory == nullptr) {
    int error = errno;
    close(fd);
    return osError(error);
  }
  Result<void> outcome;
  errno = 0;
  while (const dirent* entry = readdir(directory)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    Result<void> removed = removeTree(dirfd(directory), name.c_str());
    if (!removed && outcome) outcome = removed;
    errno = 0;
  }
  if (errno != 0 && outcome) outcome = osError(errno);
  closedir(directory);
  return outcome;
}

}  // namespace

Result<void> removeTree(int parentFd, const char* name) {
  if (unlinkat(parentFd, name, 0) == 0) return {};
  if (errno == ENOENT) return {};
  // unlinkat gives EISDIR for a directory on Linux (EPERM elsewhere); anything else is a real failure.
  const int unlinkError = errno;
  if (unlinkError != EISDIR && unlinkError != EPERM) return osError(unlinkError);
  int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return {};
    // Not a directory after all: the unlink was refused for its own reason (an immutable parent, say).
    return osError(errno == ENOTDIR || errno == ELOOP ? unlinkError : errno);
  }
  Result<void> emptied = emptyDirectory(fd);
  if (unlinkat(parentFd, name, AT_REMOVEDIR) != 0 && errno != ENOENT) {
    if (!emptied) return emptied;
    return osError(errno);
  }
  return {};
}

}  // namespace halvex::updater
