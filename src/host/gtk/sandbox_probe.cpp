#include "host/gtk/sandbox_probe.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <string_view>
#include <utility>
#include <vector>

#include "base/log_line.h"
#include "base/os_error.h"

namespace halvex::host::gtk {

namespace {

// bubblewrap says what went wrong in one line; anything longer is read and dropped.
constexpr std::size_t kErrorCap = 4096;
constexpr std::size_t kShownCap = 200;

}  // namespace

SandboxProbe::SandboxProbe(SandboxProbeOptions options) : options_(std::move(options)) {
  // WebKit starts the D-Bus proxy inside the sandbox too; without it the web process never starts.
  if (access(options_.dbusProxy.c_str(), X_OK) != 0) {
    failure_ = base::osError(options_.dbusProxy, errno).message;
    finished_ = true;
    return;
  }
  base::Pipe pipe;
  if (!base::makePipe(pipe)) {
    failure_ = base::osError("no pipe for the sandbox probe", errno).message;
    finished_ = true;
    return;
  }
  // The namespaces WebKit gives the web process (its own UTS, process and network namespaces, and the
  // mount namespace and, for a user without privileges, the user namespace they need) and the kinds of
  // mount it makes there.
  std::string bubblewrap = options_.bubblewrap;
  std::vector<std::string> args{bubblewrap,
                                "--die-with-parent",
                                "--unshare-uts",
                                "--unshare-pid",
                                "--unshare-net",
                                "--ro-bind",
                                "/",
                                "/",
                                "--dev",
                                "/dev",
                                "--proc",
                                "/proc",
                                "--tmpfs",
                                "/tmp",
                                "--",
                                "/bin/true"};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe.write.get(), STDERR_FILENO);
  // Nothing of this process goes with it: not the display's socket, not the session bus.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  const int spawned = posix_spawn(&child_, bubblewrap.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  pipe.write.reset();
  if (spawned != 0) {
    child_ = -1;
    failure_ = base::osError(bubblewrap, spawned).message;
    finished_ = true;
    return;
  }
  errors_ = std::move(pipe.read);
}

SandboxProbe::~SandboxProbe() {
  if (child_ > 0) {
    kill(child_, SIGKILL);
    int status = 0;
    while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

const std::optional<std::string>& SandboxProbe::failure() {
  if (!finished_) finish();
  return failure_;
}

void SandboxProbe::finish() {
  finished_ = true;
  // Its standard error ends when bubblewrap and everything it started have ended.
  std::string said;
  bool ended = true;
  const auto deadline = std::chrono::steady_clock::now() + options_.timeLimit;
  std::array<char, 512> buffer{};
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ended = false;
      break;
    }
    pollfd polled{errors_.get(), POLLIN, 0};
    const int ready = poll(&polled, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    const ssize_t got = read(errors_.get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    said.append(buffer.data(),
                std::min(kErrorCap - std::min(kErrorCap, said.size()), static_cast<std::size_t>(got)));
  }
  errors_.reset();
  if (!ended) kill(child_, SIGKILL);
  int status = 0;
  while (waitpid(child_, &status, 0) < 0) {
    if (errno != EINTR) {
      failure_ = base::osError("the sandbox probe was lost", errno).message;
      child_ = -1;
      return;
    }
  }
  child_ = -1;
  if (!ended) {
    failure_ = "bubblewrap did not finish within " + std::to_string(options_.timeLimit.count()) + " ms";
  } else if (WIFSIGNALED(status)) {
    failure_ = "bubblewrap ended with signal " + std::to_string(WTERMSIG(status));
  } else if (WEXITSTATUS(status) != 0) {
    std::string reason = base::firstLogLine(said, kShownCap);
    failure_ =
        reason.empty() ? "bubblewrap exited with status " + std::to_string(WEXITSTATUS(status)) : reason;
  }
}

}  // namespace halvex::host::gtk
