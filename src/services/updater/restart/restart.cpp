#include "services/updater/restart/restart.h"

#include <fcntl.h>
#include <plist/plist.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "services/updater/file_descriptor.h"

namespace halvex::updater {
namespace {

// An Info.plist is a few KiB; anything this large is not one.
constexpr std::size_t kMaxInfoPlistBytes = std::size_t{1} << 20;
// Arguments as the kernel holds them; far above what any start of this program uses.
constexpr std::size_t kMaxCommandLineBytes = std::size_t{1} << 20;

// Owns a libplist node.
using PlistPtr = std::unique_ptr<std::remove_pointer_t<plist_t>, decltype(&plist_free)>;

std::mutex requestMutex;
std::optional<std::filesystem::path> requestedFrom;  // the running executable of a pending restart

Result<std::string> readSmallFile(const std::filesystem::path& path, std::size_t limit) {
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return osError(errno);
  std::string content;
  char buffer[8192];
  for (;;) {
    ssize_t got = read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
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
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

Result<std::string> bundleExecutableName(const std::filesystem::path& infoPlist) {
  auto bytes = readSmallFile(infoPlist, kMaxInfoPlistBytes);
  if (!bytes) return bytes.error();
  plist_t root = nullptr;
  plist_from_memory(bytes->data(), static_cast<std::uint32_t>(bytes->size()), &root);
  PlistPtr owned(root, plist_free);
  if (root == nullptr || plist_get_node_type(root) != PLIST_DICT)
    return fail(infoPlist.string() + " is not a property list");
  plist_t value = plist_dict_get_item(root, "CFBundleExecutable");
  if (value == nullptr || plist_get_node_type(value) != PLIST_STRING)
    return fail(infoPlist.string() + " names no CFBundleExecutable");
  char* text = nullptr;
  plist_get_string_val(value, &text);
  std::string name = text != nullptr ? text : "";
  std::free(text);
  if (!isPlainFileName(name)) return fail(infoPlist.string() + " names an executable outside Contents/MacOS");
  return name;
}

Result<std::vector<std::string>> currentArguments() {
  auto commandLine = readSmallFile("/proc/self/cmdline", kMaxCommandLineBytes);
  if (!commandLine) return commandLine.error();
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while (start < commandLine->size()) {
    std::size_t end = commandLine->find('\0', start);
    if (end == std::string::npos) end = commandLine->size();
    arguments.push_back(commandLine->substr(start, end - start));
    start = end + 1;
  }
  return arguments;
}

// Replaces the process; returns only on failure.
Error relaunch(const std::filesystem::path& runningExecutable) {
  auto executable = relaunchExecutable(runningExecutable);
  if (!executable) return executable.error();
  auto arguments = currentArguments();
  if (!arguments) return arguments.error();
  std::vector<char*> argv;
  for (std::string& argument : *arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // Descriptors this process opened without O_CLOEXEC (by the libraries it uses) must not leak into the new
  // process, which would hold them for its whole life.
  close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  execv(executable->c_str(), argv.data());
  return fail("cannot start " + executable->string() + ": " + osErrorText(errno));
}

[[noreturn]] void relaunchOrExit(const std::filesystem::path& runningExecutable) {
  Error error = relaunch(runningExecutable);
  std::fprintf(stderr, "[halvex updater] restart failed: %s\n", error.message.c_str());
  std::exit(1);
}

}  // namespace

Result<std::filesystem::path> relaunchExecutable(const std::filesystem::path& runningExecutable) {
  const std::filesystem::path directory = runningExecutable.parent_path();
  if (directory.filename() == "MacOS" && directory.parent_path().filename() == "Contents") {
    auto name = bundleExecutableName(directory.parent_path() / "Info.plist");
    if (!name) return name.error();
    return directory / *name;
  }
  return runningExecutable;
}

void restart(host::EventLoop& loop, const std::filesystem::path& runningExecutable) {
  if (loop.onMainThread()) relaunchOrExit(runningExecutable);
  {
    std::lock_guard lock(requestMutex);
    requestedFrom = runningExecutable;
  }
  loop.exit(kRestartExitCode);
  // The caller never resumes: the process is replaced once the loop has ended.
  for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
}

int relaunchIfRequested(int loopStatus) {
  std::optional<std::filesystem::path> from;
  {
    std::lock_guard lock(requestMutex);
    from = requestedFrom;
  }
  if (!from) return loopStatus;
  Error error = relaunch(*from);
  std::fprintf(stderr, "[halvex updater] restart failed: %s\n", error.message.c_str());
  return 1;
}

}  // namespace halvex::updater
