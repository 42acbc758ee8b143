/*
 * Restarts the application by replacing the process image with execv, keeping its arguments. On
 * the main thread restart does so at once. From another thread it stores a request, asks the loop
 * to exit and sleeps; the main thread then has to call relaunchIfRequested after the loop ends,
 * which picks the request up.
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

#include "services/updater/file_descriptor.h"

namespace halvex::updater {
namespace {

// Arguments as the kernel holds them; far above what any start of this program uses.
constexpr std::size_t kMaxCommandLineBytes = std::size_t{1} << 20;

// bundleReader is not owned and may be null; it has to outlive a pending request, as it is used
// only at the relaunch.
struct RestartRequest {
  std::filesystem::path runningExecutable;
  const BundleExecutableReader* bundleReader = nullptr;
};

// Guards pendingRequest, which a worker thread writes and relaunchIfRequested reads.
std::mutex requestMutex;
std::optional<RestartRequest> pendingRequest;

Result<std::string> readSmallFile(const std::filesystem::path& path, std::size_t limit) {
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return osError(errno);
  std::string content;
  char buffer[8192];
  for (;;) {
    // Reads until end of file rather than trusting a size, because files under /proc report a size
    // of zero.
    ssize_t got = read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      // A signal interrupted the read before any data arrived, so it is simply repeated.
      if (errno == EINTR) continue;
      return osError(errno);
    }
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
    if (content.size() > limit) return fail(path.string() + " is too large");
  }
  return content;
}

bool isPlainFileName(const std::string& name) {
  // The name gets appended to a directory: an absolute path would replace that directory and ".."
  // would climb out of it.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

Result<std::vector<std::string>> currentArguments() {
  auto commandLine = readSmallFile("/proc/self/cmdline", kMaxCommandLineBytes);
  if (!commandLine) return commandLine.error();
  std::vector<std::string> arguments;
  std::size_t start = 0;
  // Each argument ends with a NUL, so "a\0\0b\0" gives "a", "" and "b"; empty arguments survive.
  // If the last NUL is missing, the argument runs to the end of the content.
  while (start < commandLine->size()) {
    std::size_t end = commandLine->find('\0', start);
    if (end == std::string::npos) end = commandLine->size();
    arguments.push_back(commandLine->substr(start, end - start));
    start = end + 1;
  }
  return arguments;
}

// Replaces the process; returns only on failure.
Error relaunch(const RestartRequest& request) {
  auto executable = relaunchExecutable(request.runningExecutable, request.bundleReader);
  if (!executable) return executable.error();
  auto arguments = currentArguments();
  if (!arguments) return arguments.error();
  std::vector<char*> argv;
  // argv points into the strings of `arguments`, which have to stay unchanged until execv.
  for (std::string& argument : *arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // Descriptors this process opened without O_CLOEXEC (by the libraries it uses) must not leak into the new
  // process, which would hold them for its whole life.
  close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  // Returns only on failure. The descriptors were marked close-on-exec rather than closed, so they
  // are still open in that case.
  execv(executable->c_str(), argv.data());
  return fail("cannot start " + executable->string() + ": " + osErrorText(errno));
}

[[noreturn]] void relaunchOrExit(const RestartRequest& request) {
  Error error = relaunch(request);
  std::fprintf(stderr, "[halvex updater] restart failed: %s\n", error.message.c_str());
  std::exit(1);
}

}  // namespace

Result<std::filesystem::path> relaunchExecutable(const std::filesystem::path& runningExecutable,
                                                 const BundleExecutableReader* bundleReader) {
  const std::filesystem::path directory = runningExecutable.parent_path();
  // With a reader, an executable at X.app/Contents/MacOS/halvex leads to
  // X.app/Contents/Info.plist. The name is read at restart, so a bundle replaced on disk starts
  // under the name it has now.
  if (bundleReader != nullptr && directory.filename() == "MacOS" &&
      directory.parent_path().filename() == "Contents") {
    const std::filesystem::path infoPlist = directory.parent_path() / "Info.plist";
    auto name = bundleReader->executableName(infoPlist);
    if (!name) return name.error();
    if (!isPlainFileName(*name))
      return fail(infoPlist.string() + " names an executable outside Contents/MacOS");
    return directory / *name;
  }
  return runningExecutable;
}

void restart(host::EventLoop& loop, const std::filesystem::path& runningExecutable,
             const BundleExecutableReader* bundleReader) {
  RestartRequest request{runningExecutable, bundleReader};
  if (loop.onMainThread()) relaunchOrExit(request);
  {
    std::lock_guard lock(requestMutex);
    pendingRequest = std::move(request);
  }
  // Comes after the request is stored, because the main thread may reach relaunchIfRequested as
  // soon as the loop ends.
  loop.exit(kRestartExitCode);
  // The caller never resumes: the process is replaced once the loop has ended.
  for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
}

int relaunchIfRequested(int loopStatus) {
  std::optional<RestartRequest> request;
  {
    std::lock_guard lock(requestMutex);
    // Copied out so that the relaunch runs without holding the lock.
    request = pendingRequest;
  }
  // An ordinary exit: the loop's own status passes through unchanged.
  if (!request) return loopStatus;
  Error error = relaunch(*request);
  std::fprintf(stderr, "[halvex updater] restart failed: %s\n", error.message.c_str());
  return 1;
}

}  // namespace halvex::updater
