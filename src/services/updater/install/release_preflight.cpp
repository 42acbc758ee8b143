#include "services/updater/install/release_preflight.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <string>

#include "base/log_line.h"
#include "base/os_error.h"
#include "base/unique_fd.h"
#include "release/signature.h"

namespace halvex::updater {
namespace {

// What the executable may print: a version, or a loader's complaint. Anything past it is read and dropped.
constexpr std::size_t kOutputCap = 4096;
constexpr std::size_t kShownCap = 200;
// In the child: the bundle's directory, through which the executable is started (so that it finds what it
// brings beside it, as it would once installed), and the pipe that reports a failed exec.
constexpr int kBundleFd = 3;
constexpr int kExecFailureFd = 4;

Error cannotStart(std::string_view reason) {
  return fail("the new version cannot start on this system: " + std::string(reason));
}

// Everything printed, on one line: a version alone is itself, anything more shows as printed.
std::string allOnOneLine(std::string_view text) {
  std::string line;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    if (blank) {
      if (!line.empty() && line.back() != ' ') line += ' ';
    } else {
      line += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
    }
  }
  if (!line.empty() && line.back() == ' ') line.pop_back();
  if (line.size() > kShownCap) line.resize(kShownCap);
  return line;
}

// In the forked child: only async-signal-safe calls from here to the exec.
struct ChildFds {
  int bundle;
  int out;
  int err;
  int execFailure;
};

[[noreturn]] void runChild(const ChildFds& fds, const PreflightOptions& options, const char* executable,
                           char* const argv[], char* const envp[]) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // A group of its own, so that whatever it starts ends with it (the parent makes it too, against a race).
  if (setpgid(0, 0) != 0) _exit(126);
  int devnull = open("/dev/null", O_RDONLY | O_CLOEXEC);
  // Each descriptor is moved above the numbers it goes to first, so that no dup2 overwrites a source.
  int bundle = fcntl(fds.bundle, F_DUPFD_CLOEXEC, 10);
  int failure = fcntl(fds.execFailure, F_DUPFD_CLOEXEC, 10);
  int out = fcntl(fds.out, F_DUPFD_CLOEXEC, 10);
  int err = fcntl(fds.err, F_DUPFD_CLOEXEC, 10);
  if (devnull < 0 || bundle < 0 || failure < 0 || out < 0 || err < 0 || dup2(devnull, STDIN_FILENO) < 0 ||
      dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0 || dup2(bundle, kBundleFd) < 0 ||
      dup3(failure, kExecFailureFd, O_CLOEXEC) < 0) {
    _exit(126);
  }
  // Nothing of ours goes with it: not the install's other directories, not the archive's socket.
  if (close_range(kExecFailureFd + 1, ~0U, 0) != 0) _exit(126);
  if (options.user) {
    // Groups first, user last: once the user is changed, nothing else may be changed.
    if (setgroups(0, nullptr) != 0 ||
        setresgid(options.user->gid, options.user->gid, options.user->gid) != 0 ||
        setresuid(options.user->uid, options.user->uid, options.user->uid) != 0) {
      _exit(126);
    }
    if (getuid() == 0 || geteuid() == 0) _exit(126);
  }
  execve(executable, argv, envp);
  int reason = errno;
  (void)!write(kExecFailureFd, &reason, sizeof reason);
  _exit(127);
}

// Reads once from `fd`, keeping what fits under the cap; false at its end.
bool readOnce(int fd, std::string& text, std::array<char, 1024>& buffer) {
  ssize_t got = read(fd, buffer.data(), buffer.size());
  if (got < 0) return errno == EINTR || errno == EAGAIN;
  if (got == 0) return false;
  std::size_t room = kOutputCap - std::min(kOutputCap, text.size());
  text.append(buffer.data(), std::min(room, static_cast<std::size_t>(got)));
  return true;
}

// Reads what `fd` holds now, without waiting, up to the cap: a writer that goes on cannot keep it reading.
void readAvailable(int fd, std::string& text, std::array<char, 1024>& buffer) {
  while (text.size() < kOutputCap) {
    ssize_t got = read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    text.append(buffer.data(), std::min(kOutputCap - text.size(), static_cast<std::size_t>(got)));
  }
}

// Reads both pipes until the child has exited, or until the time is up (false). Only the child's own end
// counts: what it started may hold the pipes open long after.
bool collect(int childFd, base::Pipe& out, base::Pipe& err, std::string& outText, std::string& errText,
             std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::array<pollfd, 3> polled{pollfd{out.read.get(), POLLIN, 0}, pollfd{err.read.get(), POLLIN, 0},
                               pollfd{childFd, POLLIN, 0}};
  std::array<std::string*, 2> texts{&outText, &errText};
  std::array<char, 1024> buffer{};
  for (;;) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    int ready = poll(polled.data(), polled.size(), static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) return false;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      if (polled[i].fd < 0 || polled[i].revents == 0) continue;
      if (!readOnce(polled[i].fd, *texts[i], buffer)) polled[i].fd = -1;
    }
    if (polled[2].revents != 0) break;
  }
  // It has exited: what it wrote is in the pipes already.
  for (std::size_t i = 0; i < texts.size(); ++i)
    if (polled[i].fd >= 0) readAvailable(polled[i].fd, *texts[i], buffer);
  return true;
}

}  // namespace

Result<void> checkReleaseStarts(int bundleFd, std::string_view expectedVersion,
                                const PreflightOptions& options) {
  const std::string name(kBundleExecutableName);
  struct stat info {};
  if (fstatat(bundleFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
    return cannotStart(name + ": " + base::osErrorText(errno));
  if (!S_ISREG(info.st_mode)) return cannotStart(name + " is not a file");

  base::Pipe out;
  base::Pipe err;
  base::Pipe execFailure;
  if (!base::makePipe(out) || !base::makePipe(err) || !base::makePipe(execFailure))
    return base::osError(errno);
  // Read without waiting once the child has exited.
  for (const base::Pipe* pipe : {&out, &err})
    if (fcntl(pipe->read.get(), F_SETFL, O_NONBLOCK) != 0) return base::osError(errno);
  // Built before the fork: the child may not allocate.
  const std::string executable = "/proc/self/fd/" + std::to_string(kBundleFd) + "/" + name;
  std::string arg0 = name;
  std::string arg1 = "--version";
  std::string path = "PATH=/usr/bin:/bin";
  std::string locale = "LC_ALL=C";
  std::array<char*, 3> argv{arg0.data(), arg1.data(), nullptr};
  std::array<char*, 3> envp{path.data(), locale.data(), nullptr};

  pid_t child = fork();
  if (child < 0) return base::osError(errno);
  if (child == 0) {
    runChild({bundleFd, out.write.get(), err.write.get(), execFailure.write.get()}, options,
             executable.c_str(), argv.data(), envp.data());
  }
  (void)setpgid(child, child);
  out.write.reset();
  err.write.reset();
  execFailure.write.reset();

  std::string printed;
  std::string complained;
  // Through syscall(2): this C library's <sys/pidfd.h> declares pidfd_open without C linkage.
  base::UniqueFd childFd(static_cast<int>(syscall(SYS_pidfd_open, child, 0)));
  const int watchError = childFd.valid() ? 0 : errno;
  const bool ended =
      childFd.valid() && collect(childFd.get(), out, err, printed, complained, options.timeLimit);
  // The whole group, the child too when its time is up: it is reaped only below, so its group cannot have
  // gone and been reused meanwhile.
  kill(-child, SIGKILL);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return base::osError(errno);
  }
  if (watchError != 0) return base::osError(watchError);
  if (!ended) return cannotStart("`" + name + " --version` did not finish in time");
  int execError = 0;
  if (read(execFailure.read.get(), &execError, sizeof execError) == sizeof execError)
    return cannotStart(name + ": " + base::osErrorText(execError));
  if (WIFSIGNALED(status))
    return cannotStart("`" + name + " --version` ended with signal " + std::to_string(WTERMSIG(status)));
  if (WEXITSTATUS(status) != 0) {
    std::string reason = base::firstLogLine(complained, kShownCap);
    if (reason.empty())
      reason = "`" + name + " --version` exited with status " + std::to_string(WEXITSTATUS(status));
    return cannotStart(reason);
  }
  const std::string version = allOnOneLine(printed);
  if (!release::sameVersion(version, expectedVersion))
    return fail("the new version names itself " + (version.empty() ? std::string("nothing") : version) +
                ", not " + std::string(expectedVersion));
  return {};
}

}  // namespace halvex::updater
