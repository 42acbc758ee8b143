// The two directories an install makes beside the bundle, and the clean-up of ones a killed install left.
//
// Both sit in the bundle's own parent directory, so every move between them and the bundle path is a
// rename within one file system. Their names are a fixed prefix and 6 random letters or digits; an install
// holds an exclusive flock(2) on each for as long as it runs, which the kernel drops when the process ends,
// however it ends. A directory with such a name, owned by us and not locked, is therefore the leftover of an
// install that died, and is removed the next time the application starts or installs.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"
#include "base/unique_fd.h"

namespace halvex::updater {

// The extraction (staging) directory: the new bundle is extracted into kStagedBundleName inside it.
inline constexpr std::string_view kStagingPrefix = "bridge_updated_app";
// The backup directory: where the old bundle waits (as kBackedUpBundleName) while the new one moves in.
inline constexpr std::string_view kBackupPrefix = "bridge_current_app";
inline constexpr std::string_view kStagedBundleName = "updated_app";
inline constexpr std::string_view kBackedUpBundleName = "current_app";

// True for a name an install directory can have: one of the prefixes and exactly 6 ASCII letters or digits.
bool isInstallDirectoryName(std::string_view name);

// A directory made for one install, mode 0700, locked while this object lives. Move-only.
class InstallDirectory {
 public:
  // Makes a fresh one in the directory open at `parentFd`. On failure `errnum` holds the system's reason
  // (EACCES or EPERM when we may not write there) and the result is invalid.
  static InstallDirectory create(int parentFd, std::string_view prefix, int& errnum);

  bool valid() const { return fd_.valid(); }
  int fd() const { return fd_.get(); }
  const std::string& name() const { return name_; }

  // Removes the directory with everything in it (the lock goes with it).
  Result<void> remove(int parentFd);
  // Hands over the locked descriptor; this object is then invalid and removes nothing.
  base::UniqueFd release() { return std::move(fd_); }

 private:
  base::UniqueFd fd_;
  std::string name_;
};

// Removes the unlocked install directories owned by this user in the directory open at `parentFd`.
// Best effort: what cannot be removed now stays for the next time.
void removeInstallLeftovers(int parentFd);

// The same beside the bundle at `bundle`, but only when that is a bundle an install may replace
// (checkBundle): a directory beside anything else is none of our business.
void removeInstallLeftoversBeside(const std::filesystem::path& bundle);

}  // namespace halvex::updater
