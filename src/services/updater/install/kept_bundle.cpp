/*
 * Keeps a replaced bundle by renaming the install directory around it, and later swaps it back or
 * deletes it. No state is held in memory between processes: the directory's name says what it is,
 * and an flock on it says whether someone is using it. Code that looks for kept directories lists
 * the names first and then locks each one, passing over those it cannot lock. A rollback needs the
 * locked KeptBundle that keepReplacedBundle or findKeptBundle returned.
 */
#include "services/updater/install/kept_bundle.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "base/file_replace.h"
#include "base/os_error.h"
#include "base/unique_fd.h"
#include "services/updater/bundle_path.h"
#include "services/updater/install/bundle_swap.h"
#include "services/updater/install/tree_removal.h"

namespace halvex::updater {
namespace {

// Used both to recognise a kept name and to cut the suffix from an install directory's name, so
// the two must agree.
constexpr std::size_t kSuffixLength = 6;
// Inside the kept directory during a rollback that cannot exchange: where the failed bundle waits.
constexpr const char* kFailedBundleName = "failed_app";

// Plain ranges rather than isalnum, whose answer depends on the locale.
bool isSuffixCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

std::vector<std::string> keptNames(int parentFd) {
  std::vector<std::string> names;
  // Opening "." gives a separate read position, so listing does not move that of `parentFd`. A
  // failure yields an empty list, which callers cannot tell from nothing being kept.
  base::DirectoryStream directory =
      base::openDirectoryStream(base::UniqueFd(openat(parentFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
  if (!directory) return names;
  while (const dirent* entry = readdir(directory.get())) {
    if (isKeptDirectoryName(entry->d_name)) names.emplace_back(entry->d_name);
  }
  return names;
}

// The kept directory `name`, when it is ours (owned by this user, a real directory) and nobody holds it.
base::UniqueFd lockKept(int parentFd, const std::string& name) {
  struct stat info {};
  if (fstatat(parentFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(info.st_mode) ||
      info.st_uid != geteuid()) {
    return {};
  }
  // O_NOFOLLOW repeats the link check, as the entry may have changed since fstatat.
  base::UniqueFd fd(openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  // LOCK_NB gives up at once instead of waiting for a process that is still watching a first
  // start. The lock lasts as long as the returned descriptor.
  if (!fd.valid() || flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return {};
  return fd;
}

}  // namespace

bool isKeptDirectoryName(std::string_view name) {
  if (name.size() != kKeptPrefix.size() + kSuffixLength || !name.starts_with(kKeptPrefix)) return false;
  for (char c : name.substr(kKeptPrefix.size()))
    if (!isSuffixCharacter(c)) return false;
  return true;
}

Result<KeptBundle> keepReplacedBundle(int parentFd, base::UniqueFd fromFd, const std::string& fromName,
                                      const std::string& bundleName) {
  if (fromName.size() < kSuffixLength) return fail("no install directory to keep the bundle in");
  // The random part is carried over: a name ending in AbC123 becomes bridge_previous_appAbC123.
  // The length check above keeps the subtraction from wrapping.
  const std::string keptName = std::string(kKeptPrefix) + fromName.substr(fromName.size() - kSuffixLength);
  // Renamed inside first, so that a directory with a kept name already has its bundle where
  // findKeptBundle looks.
  if (bundleName != kKeptBundleName &&
      renameat(fromFd.get(), bundleName.c_str(), fromFd.get(), std::string(kKeptBundleName).c_str()) != 0)
    return base::osError(errno);
  // RENAME_NOREPLACE makes a clash of names an error instead of replacing an empty directory. The
  // lock is on the open directory, not its name, so it survives the rename.
  if (renameat2(parentFd, fromName.c_str(), parentFd, keptName.c_str(), RENAME_NOREPLACE) != 0)
    return base::osError(errno);
  // Synced so that a power cut cannot bring back the install directory's name, which start-up would take
  // for a leftover and remove with the one bundle that is known to work.
  if (int synced = base::syncWith({}, parentFd); synced != 0) return base::osError(synced);
  return KeptBundle{std::move(fromFd), keptName};
}

Result<void> rollBackKeptBundle(int parentFd, const std::string& bundleName, const KeptBundle& kept) {
  // The kept bundle plays the staged one, and the failed version is the "old" bundle of this swap.
  // Its backup place is inside the kept directory too.
  const SwapPlaces places{
      .bundle = {parentFd, bundleName},
      .staged = {kept.directory.get(), std::string(kKeptBundleName)},
      .backup = {kept.directory.get(), kFailedBundleName},
  };
  if (auto failure = swapBundle(places)) {
    if (failure->oldBundleAtBackup)
      return fail(base::osErrorText(failure->errnum) + "; the new version is in " + kept.name);
    return base::osError(failure->errnum);
  }
  // The swap must be on disk before anything is deleted. If the sync fails, the kept directory
  // stays, with the failed version in it.
  if (int synced = base::syncWith({}, parentFd); synced != 0) return base::osError(synced);
  return removeTree(parentFd, kept.name.c_str());
}

// Taking `kept` by value holds the lock until the removal is over.
Result<void> removeKeptBundle(int parentFd, KeptBundle kept) {
  return removeTree(parentFd, kept.name.c_str());
}

Result<KeptBundle> findKeptBundle(int parentFd) {
  std::vector<KeptBundle> found;
  for (std::string& name : keptNames(parentFd)) {
    base::UniqueFd fd = lockKept(parentFd, name);
    if (fd.valid()) found.push_back({std::move(fd), std::move(name)});
  }
  if (found.empty()) return fail("no previous version is kept beside the bundle");
  // Returning closes the descriptors, which unlocks every directory found.
  if (found.size() > 1) return fail("more than one previous version is kept beside the bundle");
  // Only a bundle goes back in place of the bundle.
  base::UniqueFd bundle(openat(found.front().directory.get(), std::string(kKeptBundleName).c_str(),
                               O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!bundle.valid() || !hasBundleMarker(bundle.get()))
    return fail("the kept previous version is no bundle");
  return std::move(found.front());
}

void removeKeptBundles(int parentFd) {
  for (const std::string& name : keptNames(parentFd)) {
    // `fd` lives through the removal, so the directory stays locked meanwhile. One that fails does
    // not stop the rest.
    if (base::UniqueFd fd = lockKept(parentFd, name); fd.valid()) (void)removeTree(parentFd, name.c_str());
  }
}

void removeKeptBundlesBeside(const std::filesystem::path& bundle) {
  auto real = checkBundle(bundle);
  if (!real) return;
  base::UniqueFd parent(open(real->parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (parent.valid()) removeKeptBundles(parent.get());
}

}  // namespace halvex::updater
