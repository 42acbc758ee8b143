/*
 * Creates, recognises and removes the randomly named directories an install works in. Creation and
 * clean-up may run at once in different processes, and they coordinate through flock on the
 * directory itself: the creator keeps its lock, and the clean-up deletes only what it can lock.
 * Both use the same name pattern, so a change to the prefixes or to the suffix must suit both
 * sides.
 */
#include "services/updater/install/install_directories.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <vector>

#include "base/unique_fd.h"
#include "services/updater/bundle_path.h"
#include "services/updater/install/tree_removal.h"

namespace halvex::updater {
namespace {

constexpr std::size_t kSuffixLength = 6;
constexpr std::string_view kSuffixAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// Name collisions need 62^6 bad luck; a handful of tries only guards against an odd leftover.
constexpr int kCreateAttempts = 16;

bool isSuffixCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Six random bytes, each reduced to an index into the 62 characters: a byte of 200 gives 200 % 62
// = 14, the letter O.
std::string randomSuffix() {
  std::array<unsigned char, kSuffixLength> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got > 0) filled += static_cast<std::size_t>(got);
  }
  std::string suffix;
  for (unsigned char byte : bytes) suffix += kSuffixAlphabet[byte % kSuffixAlphabet.size()];
  return suffix;
}

// An inode number is unique only within its device, so both must match.
bool sameInode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

// The length is tested first, so the suffix is exactly what follows the prefix: 18 + 6 = 24
// characters for either prefix.
bool isInstallDirectoryName(std::string_view name) {
  for (std::string_view prefix : {kStagingPrefix, kBackupPrefix}) {
    if (name.size() != prefix.size() + kSuffixLength || !name.starts_with(prefix)) continue;
    bool suffixOk = true;
    for (char c : name.substr(prefix.size())) suffixOk = suffixOk && isSuffixCharacter(c);
    if (suffixOk) return true;
  }
  return false;
}

InstallDirectory InstallDirectory::create(int parentFd, std::string_view prefix, int& errnum) {
  InstallDirectory directory;
  // What the caller sees if every attempt is used up.
  errnum = EEXIST;
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    std::string name = std::string(prefix) + randomSuffix();
    if (mkdirat(parentFd, name.c_str(), 0700) != 0) {
      errnum = errno;
      if (errnum == EEXIST) continue;
      // Another name would not help against an error such as EACCES, so it goes straight back to
      // the caller, who may turn to a privileged install.
      return directory;
    }
    base::UniqueFd fd(openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) {
      // Saved before unlinkat, which may overwrite errno.
      errnum = errno;
      unlinkat(parentFd, name.c_str(), AT_REMOVEDIR);
      return directory;
    }
    // Between mkdirat and flock a starting process could have taken the unlocked directory for a leftover
    // and removed it: only a locked directory that still has its name is ours.
    struct stat opened {};
    struct stat named {};
    // The lock comes before the comparison: once it is held, a clean-up that tries the lock skips
    // this directory, so a name that still matches stays ours.
    if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0 || fstat(fd.get(), &opened) != 0 ||
        fstatat(parentFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !sameInode(opened, named)) {
      continue;
    }
    directory.fd_ = std::move(fd);
    directory.name_ = std::move(name);
    errnum = 0;
    return directory;
  }
  return directory;
}

Result<void> InstallDirectory::remove(int parentFd) {
  if (!valid()) return {};
  Result<void> removed = removeTree(parentFd, name_.c_str());
  // Unlocked only after the removal, so that no clean-up works on the same tree meanwhile; if the
  // removal failed, a later clean-up can lock what remains.
  fd_.reset();
  return removed;
}

void removeInstallLeftovers(int parentFd) {
  // Names are gathered first and the stream closed, so nothing is deleted from a directory while
  // it is being listed.
  std::vector<std::string> candidates;
  {
    base::DirectoryStream directory =
        base::openDirectoryStream(base::UniqueFd(openat(parentFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
    if (!directory) return;
    while (const dirent* entry = readdir(directory.get())) {
      if (isInstallDirectoryName(entry->d_name)) candidates.emplace_back(entry->d_name);
    }
  }

  for (const std::string& name : candidates) {
    struct stat info {};
    // The name alone proves nothing: a link, a plain file or another user's directory is passed
    // over.
    if (fstatat(parentFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != geteuid()) {
      continue;
    }
    base::UniqueFd fd(openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid() || flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;  // a running install's
    (void)removeTree(parentFd, name.c_str());
  }
}

void removeInstallLeftoversBeside(const std::filesystem::path& bundle) {
  auto real = checkBundle(bundle);
  if (!real) return;
  base::UniqueFd parent(open(real->parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (parent.valid()) removeInstallLeftovers(parent.get());
}

}  // namespace halvex::updater
