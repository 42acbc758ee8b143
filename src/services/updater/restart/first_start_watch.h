// Watching the new version's first start, from the version it replaced.
//
// The old process has proved itself on this machine; the new one has not. So after an install the old
// process does not replace itself with the new executable: once its event loop has ended (its window gone,
// the application's bus name given back, so that the new process owns it from its first moment) it starts
// the new executable as its child and waits, at most kFirstStartLimit, for one of:
//   - the child reports that it proved itself (first_start_report.h): the previous version is dropped, and
//     the watcher exits with status 0, leaving the child running;
//   - the child ends first, by any exit or signal: the previous version is swapped back, one line says so,
//     the release is not offered again (refused_release.h), and the watcher replaces itself with the
//     previous version, which the user then sees; for a package install, one line, and the rest is the
//     package manager's;
//   - the time runs out: the watcher exits and leaves the child running; the kept bundle stays for a later
//     start to decide (kept_bundle.h).
// The report travels over a socket pair whose other end the child finds as its descriptor 3; the watcher
// writes a greeting into it before the child starts. The update task, parked, keeps the update lock of this
// installation until the watcher ends.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace halvex::updater {

// Long enough for a first start on a slow or busy line to load its page, since a good release must never be
// rolled back for the network's sake; a release that crashes at start does so within seconds. The bound
// only meets a release that hangs or a network too slow to judge by, and both are left running.
inline constexpr std::chrono::seconds kFirstStartLimit{120};

struct FirstStartWatch {
  std::string newVersion;  // "1.5.0"
  std::string oldVersion;  // "1.4.0"
  // Swaps the previous version back in place of the new one. Empty for a package install, which only the
  // package manager can undo.
  std::function<Result<void>()> rollBack;
  // Removes the previous version once the new one has proved itself.
  std::function<void()> dropPrevious;
  // Records that `newVersion` must not be offered again.
  std::function<void()> refuseRelease;
  std::chrono::milliseconds limit = kFirstStartLimit;
};

enum class FirstStart { Proved, Ended, TimedOut };

struct FirstStartResult {
  FirstStart outcome = FirstStart::TimedOut;
  std::string howItEnded;  // Ended only: "exit status 1", "signal SIGABRT"
};

// Starts `executable` with `arguments` (argv[0] included) and the environment of this process, as a watched
// first start, and waits as described above. Fails only when the child cannot be started; should the watch
// itself fail later, the child is killed and counts as ended.
Result<FirstStartResult> watchFirstStart(const std::string& executable,
                                         const std::vector<std::string>& arguments,
                                         std::chrono::milliseconds limit);

// The line written when the new version ended before proving itself, after the rollback (or its failure).
std::string didNotStartLine(const FirstStartWatch& watch, std::string_view howItEnded,
                            const Result<void>& rolledBack);

}  // namespace halvex::updater
