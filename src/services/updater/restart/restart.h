// Restarting the application into the bundle an install has just replaced.
//
// The event loop owns the windows and the display connection, so a restart requested from a worker thread
// does not start the new process itself: it asks the loop to end, and the entry point, once the loop has
// returned, starts the new executable (relaunchIfRequested): after an install, as a watched first start
// (first_start_watch.h); otherwise by replacing this process. The new process gets the same arguments;
// nothing is passed through a shell.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "base/result.h"
#include "host/event_loop.h"
#include "services/updater/restart/first_start_watch.h"

namespace halvex::updater {

// The status with which a restart ends the event loop (the largest signed 32-bit value).
inline constexpr int kRestartExitCode = 2147483647;

// Reads a bundle's property list: the value of "CFBundleExecutable" in the "Info.plist" at `infoPlist`.
// Property lists belong to macOS, so this is a platform binding; the Linux build links none, its bundles
// being plain directories.
class BundleExecutableReader {
 public:
  virtual ~BundleExecutableReader() = default;
  virtual Result<std::string> executableName(const std::filesystem::path& infoPlist) const = 0;
};

// The executable a restart starts. For an executable in the "MacOS" directory inside a bundle's "Contents"
// directory, and with a `bundleReader`: the one named by "CFBundleExecutable" in "Contents/Info.plist" (an
// update may rename it), which must be a plain file name. Otherwise `runningExecutable` itself.
Result<std::filesystem::path> relaunchExecutable(const std::filesystem::path& runningExecutable,
                                                 const BundleExecutableReader* bundleReader);

// Never returns. `runningExecutable` is the path the executable had at start-up (after an install,
// /proc/self/exe names the removed old file); `bundleReader` (null without one) must live as long as the
// process. With `watch`, the new version's first start is watched from this process (first_start_watch.h).
//  - From a worker thread: records the request, asks `loop` to end with kRestartExitCode, and parks the
//    calling thread until the process is replaced.
//  - From the loop's own thread: relaunches at once.
// If the relaunch fails, the reason goes to standard error and the process exits with status 1.
[[noreturn]] void restart(host::EventLoop& loop, const std::filesystem::path& runningExecutable,
                          const BundleExecutableReader* bundleReader,
                          std::optional<FirstStartWatch> watch = std::nullopt);

// For the entry point, with the status the event loop ended with. Without a pending restart request,
// returns `loopStatus`. With one, replaces this process with relaunchExecutable(...), same arguments; it
// only returns if that fails: 1, with the reason on standard error. A watched restart returns 0 when the new
// version proved itself or the watch ran out of time, and after a rollback replaces this process with the
// previous version (1 when it could not be put back).
int relaunchIfRequested(int loopStatus);

}  // namespace halvex::updater
