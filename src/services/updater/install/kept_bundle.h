// The bundle an install replaced, kept beside the new one until the new version has proved itself.
//
// A release can pass every check before the swap (signature, `--version`) and still die at each real start.
// So the install does not delete the bundle it replaced: it keeps it, as kKeptBundleName, inside a
// directory named kKeptPrefix and 6 random letters or digits, in the bundle's own parent directory (the swap
// back is then one rename within one file system). The process that installed holds an exclusive flock(2)
// on that directory while it watches the new version's first start (restart/first_start_watch.h), and the
// kernel drops it however that process ends.
//
// What decides its fate:
//   - the new version proved itself (its window showed the loaded workspace page): the kept bundle goes;
//   - it ended before that: the kept bundle is swapped back (rollBackKeptBundle) and the failed one goes;
//   - the watcher died or gave up waiting: the directory stays, unlocked, beside the bundle. Start-up's
//     clean-up leaves it there, since the version at the bundle path has not proved itself yet; the next
//     process that does prove itself removes it (removeKeptBundles), and so does the next install.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"
#include "base/unique_fd.h"

namespace halvex::updater {

inline constexpr std::string_view kKeptPrefix = "bridge_previous_app";
inline constexpr std::string_view kKeptBundleName = "previous_app";

// True for kKeptPrefix followed by exactly 6 ASCII letters or digits.
bool isKeptDirectoryName(std::string_view name);

// A kept bundle's directory, open and locked by this process.
struct KeptBundle {
  base::UniqueFd directory;  // locked; the bundle is kKeptBundleName inside it
  std::string name;          // the directory's name beside the bundle
};

// Where the version an install replaced waits while the new one starts for the first time.
struct PreviousVersion {
  enum class Keeper {
    None,            // nothing kept: nothing to swap back
    Self,            // kept by this process, in `own`
    Helper,          // kept root's by the privileged helper, beside the bundle
    PackageManager,  // the system's package manager replaced it; only it can go back
  };
  Keeper keeper = Keeper::None;
  KeptBundle own;
};

// Puts `bundleName`, the replaced bundle inside the install directory `fromName` (open at `fromFd`, locked,
// in the directory open at `parentFd`), under kKeptBundleName and gives the directory a kept name; the
// parent directory is synced. The lock stays with the returned descriptor.
Result<KeptBundle> keepReplacedBundle(int parentFd, base::UniqueFd fromFd, const std::string& fromName,
                                      const std::string& bundleName);

// Swaps the kept bundle back into `bundleName` in the directory open at `parentFd` with the same exchange as
// an install (bundle_swap.h), syncs that directory, then removes the kept directory with the failed bundle
// now in it. Nothing moves when the exchange fails.
Result<void> rollBackKeptBundle(int parentFd, const std::string& bundleName, const KeptBundle& kept);

// Removes a kept bundle once its replacement has proved itself.
Result<void> removeKeptBundle(int parentFd, KeptBundle kept);

// The one unlocked kept directory owned by this user in the directory open at `parentFd`, locked now.
// Refused when there is none, or more than one (nobody can tell then which bundle is the previous one).
Result<KeptBundle> findKeptBundle(int parentFd);

// Removes every unlocked kept directory owned by this user: the version at the bundle path has proved itself
// (or is being replaced), so none of them is needed any more. Best effort.
void removeKeptBundles(int parentFd);
// The same beside the bundle at `bundle`, when that is a bundle an install may replace (checkBundle).
void removeKeptBundlesBeside(const std::filesystem::path& bundle);

}  // namespace halvex::updater
