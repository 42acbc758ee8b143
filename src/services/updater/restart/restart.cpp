/*
 * Replaces or supervises the running process so that the application continues in another
 * executable. A worker's request is stored under a mutex, the event loop is told to end, and the
 * entry point picks the request up afterwards; a request from the loop's thread is carried out on
 * the spot. Both ways lead either to a plain exec or to a watched child, whose outcome decides
 * between dropping the previous version, leaving everything as it is, and rolling back before an
 * exec into the old version. The request has to be stored before the loop is told to end.
 */
#include "services/updater/restart/restart.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/os_error.h"
#include "base/try.h"
#include "base/unique_fd.h"

namespace halvex::updater {
namespace {

// Arguments as the kernel holds them; far above what any start of this program uses.
constexpr std::size_t kMaxCommandLineBytes = std::size_t{1} << 20;

// `bundleReader` is borrowed, not owned, and is used after the event loop has ended. An empty
// `watch` means a plain replacement of the process.
struct RestartRequest {
  std::filesystem::path runningExecutable;
  const BundleExecutableReader* bundleReader = nullptr;
  std::optional<FirstStartWatch> watch;
};

// Guards pendingRequest, which a worker thread writes and the entry point's thread reads.
std::mutex requestMutex;
std::optional<RestartRequest> pendingRequest;

// Reads until end of file without asking for a size, since files under /proc report a size of
// zero. The limit is checked after each chunk: content of exactly `limit` bytes passes, and at
// most one buffer beyond it is held before the failure.
Result<std::string> readSmallFile(const std::filesystem::path& path, std::size_t limit) {
  base::UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return base::osError(errno);
  std::string content;
  char buffer[8192];
  for (;;) {
    ssize_t got = read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return base::osError(errno);
    }
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
    if (content.size() > limit) return fail(path.string() + " is too large");
  }
  return content;
}

// Keeps `directory / name` inside the directory: a leading slash would replace the directory
// altogether, and ".." would leave it. An embedded NUL would cut the path short once it is passed
// to execv as a C string.
bool isPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// The kernel ends each argument with a NUL, and empty arguments must survive the split: "a\0\0b\0"
// gives "a", "" and "b". With `start` at 5, the size, the loop ends and adds no empty argument.
Result<std::vector<std::string>> currentArguments() {
  auto commandLine = TRY(readSmallFile("/proc/self/cmdline", kMaxCommandLineBytes));
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while (start < commandLine.size()) {
    std::size_t end = commandLine.find('\0', start);
    if (end == std::string::npos) end = commandLine.size();
    arguments.push_back(commandLine.substr(start, end - start));
    start = end + 1;
  }
  return arguments;
}

// Replaces the process; returns only on failure.
Error relaunch(const RestartRequest& request) {
  auto executable = TRY(relaunchExecutable(request.runningExecutable, request.bundleReader));
  auto arguments = TRY(currentArguments());
  // These pointers lead into `arguments`, which must stay unchanged until execv.
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // Descriptors this process opened without O_CLOEXEC (by the libraries it uses) must not leak into the new
  // process, which would hold them for its whole life.
  close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  // The descriptors were only marked, not closed, so after a failed execv this process can still
  // use them.
  execv(executable.c_str(), argv.data());
  return fail("cannot start " + executable.string() + ": " + base::osErrorText(errno));
}

Result<FirstStartResult> startWatched(const RestartRequest& request, const FirstStartWatch& watch) {
  auto executable = TRY(relaunchExecutable(request.runningExecutable, request.bundleReader));
  auto arguments = TRY(currentArguments());
  // As for a relaunch: the new process inherits no descriptor but the report's.
  close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  // Marking leaves the watcher's own descriptors open while it waits, including any that hold
  // locks.
  return watchFirstStart(executable.string(), arguments, watch.limit);
}

// Starts the new version as a watched first start and acts on how it went.
int relaunchWatched(const RestartRequest& request, const FirstStartWatch& watch) {
  auto watched = startWatched(request, watch);
  // A new version that cannot even be started has not proved itself either.
  FirstStartResult result =
      watched ? *watched
              : FirstStartResult{FirstStart::Ended, "could not be started: " + watched.error().message};
  switch (result.outcome) {
    case FirstStart::Proved:
      if (watch.dropPrevious) watch.dropPrevious();
      return 0;
    case FirstStart::TimedOut:
      return 0;
    case FirstStart::Ended:
      break;
  }
  // Without a rollBack a placeholder failure fills the result; the function then returns 1 after
  // its line.
  const Result<void> rolledBack = watch.rollBack ? watch.rollBack() : Result<void>(fail("not kept"));
  const std::string line = didNotStartLine(watch, result.howItEnded, rolledBack);
  // Written before the relaunch, which does not return when it succeeds.
  std::fprintf(stderr, "%s\n", line.c_str());
  if (!watch.rollBack || !rolledBack) return 1;
  // Reached only with the old version back in place, and before the relaunch for the same reason.
  if (watch.refuseRelease) watch.refuseRelease();
  // The path is the same as before, but the lookup runs again and so reads the restored bundle's
  // property list.
  RestartRequest previous{request.runningExecutable, request.bundleReader, std::nullopt};
  Error error = relaunch(previous);
  std::fprintf(stderr, "[halvex updater] restart failed: %s\n", error.message.c_str());
  return 1;
}

[[noreturn]] void relaunchOrExit(const RestartRequest& request) {
  if (request.watch) std::exit(relaunchWatched(request, *request.watch));
  Error error = relaunch(request);
  std::fprintf(stderr, "[halvex updater] restart failed: %s\n", error.message.c_str());
  std::exit(1);
}

}  // namespace

// With a reader, ".../Contents/MacOS/old" and the name "new" give ".../Contents/MacOS/new".
Result<std::filesystem::path> relaunchExecutable(const std::filesystem::path& runningExecutable,
                                                 const BundleExecutableReader* bundleReader) {
  const std::filesystem::path directory = runningExecutable.parent_path();
  if (bundleReader != nullptr && directory.filename() == "MacOS" &&
      directory.parent_path().filename() == "Contents") {
    const std::filesystem::path infoPlist = directory.parent_path() / "Info.plist";
    auto name = TRY(bundleReader->executableName(infoPlist));
    if (!isPlainFileName(name))
      return fail(infoPlist.string() + " names an executable outside Contents/MacOS");
    return directory / name;
  }
  return runningExecutable;
}

void restart(host::EventLoop& loop, const std::filesystem::path& runningExecutable,
             const BundleExecutableReader* bundleReader, std::optional<FirstStartWatch> watch) {
  RestartRequest request{runningExecutable, bundleReader, std::move(watch)};
  if (loop.onMainThread()) relaunchOrExit(request);
  {
    std::lock_guard lock(requestMutex);
    pendingRequest = std::move(request);
  }
  // The mutex is already released here; held by a thread that parks forever, it would block
  // relaunchIfRequested for good.
  loop.exit(kRestartExitCode);
  // The caller never resumes: the process is replaced once the loop has ended.
  for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
}

// The stored request decides, not the status: `loopStatus` is not compared with kRestartExitCode.
int relaunchIfRequested(int loopStatus) {
  std::optional<RestartRequest> request;
  {
    std::lock_guard lock(requestMutex);
    request = pendingRequest;
  }
  if (!request) return loopStatus;
  if (request->watch) return relaunchWatched(*request, *request->watch);
  Error error = relaunch(*request);
  std::fprintf(stderr, "[halvex updater] restart failed: %s\n", error.message.c_str());
  return 1;
}

}  // namespace halvex::updater
