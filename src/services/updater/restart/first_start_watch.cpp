/*
 * Starts the new version with one end of a socket pair as descriptor 3, then waits for the proving
 * byte on the socket, the child's exit on a pidfd, or the deadline. The greeting is queued before
 * the spawn, so the child finds it however early it looks. didNotStartLine words a failed start,
 * and what became of the old version, as one line.
 */
#include "services/updater/restart/first_start_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "base/os_error.h"
#include "base/unique_fd.h"
#include "services/updater/restart/first_start_report.h"

namespace halvex::updater {
namespace {

// Far from the standard descriptors and from kWatchDescriptor, so that the spawn's dup2 always copies.
constexpr int kFirstHighDescriptor = 10;

std::string howItEnded(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    // SIGSEGV gives "signal SIGSEGV"; a signal without an abbreviation is shown by number.
    const char* name = sigabbrev_np(WTERMSIG(status));
    return name != nullptr ? std::string("signal SIG") + name : "signal " + std::to_string(WTERMSIG(status));
  }
  return "status " + std::to_string(status);
}

int remainingMs(std::chrono::steady_clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  // A passed deadline has to become 0, which makes poll return at once; a negative timeout would
  // make it wait without limit.
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

Result<FirstStartResult> watchFirstStart(const std::string& executable,
                                         const std::vector<std::string>& arguments,
                                         std::chrono::milliseconds limit) {
  int sockets[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sockets) != 0) return base::osError(errno);
  base::UniqueFd ours(sockets[0]);
  base::UniqueFd low(sockets[1]);
  // socketpair may itself return 3, and a dup2 of a descriptor onto itself leaves close-on-exec
  // set. Copying from 10 or above avoids that, and the copy made at 3 stays open across the exec.
  base::UniqueFd theirs(fcntl(low.get(), F_DUPFD_CLOEXEC, kFirstHighDescriptor));
  if (!theirs.valid()) return base::osError(errno);
  low.reset();
  if (send(ours.get(), kWatchGreeting.data(), kWatchGreeting.size(), MSG_NOSIGNAL) < 0)
    return base::osError(errno);

  std::vector<std::string> copies = arguments;
  std::vector<char*> argv;
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, theirs.get(), kWatchDescriptor);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, executable.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With our copy of the child's end gone, the socket reports end of file once the child's side is
  // closed.
  theirs.reset();
  if (spawned != 0) return fail("cannot start " + executable + ": " + base::osErrorText(spawned));

  // From here on the child runs: a watch that cannot go on ends it, so that nothing is swapped back under a
  // running process.
  const auto abandon = [child](int errnum) {
    // The signal alone is not enough: waitpid returns only when the process has really ended.
    kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return FirstStartResult{FirstStart::Ended, "the watch failed: " + base::osErrorText(errnum)};
  };
  // A pidfd becomes readable when the process ends, so one poll can cover both the exit and the
  // report.
  base::UniqueFd pidFd(static_cast<int>(syscall(SYS_pidfd_open, child, 0)));
  if (!pidFd.valid()) return abandon(errno);

  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool reportOpen = true;
  for (;;) {
    // After the socket has closed, its entry is -1 and poll skips it; otherwise the lasting
    // hang-up would wake the loop again and again until the child ends.
    pollfd fds[2] = {{pidFd.get(), POLLIN, 0}, {reportOpen ? ours.get() : -1, POLLIN, 0}};
    const int ready = poll(fds, 2, remainingMs(deadline));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return abandon(errno);
    }
    // The child is neither killed nor reaped on this path, nor when it proves itself in the loop.
    if (ready == 0) return FirstStartResult{FirstStart::TimedOut, {}};
    if ((fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      char byte = 0;
      const ssize_t got = recv(ours.get(), &byte, 1, MSG_DONTWAIT);
      if (got == 1 && byte == kProvedByte) return FirstStartResult{FirstStart::Proved, {}};
      // Closed without a report: only the child's end says how it ended.
      if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) reportOpen = false;
    }
    // Looked at after the socket, so a report that arrived together with the exit is taken first.
    if ((fds[0].revents & POLLIN) != 0) {
      int status = 0;
      while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
          return FirstStartResult{FirstStart::Ended, "the watch failed: " + base::osErrorText(errno)};
      }
      // A report that raced with the end still counts: the child proved itself and then quit.
      char byte = 0;
      // The child is gone by now and can send nothing more, so this last read without waiting
      // settles the matter.
      if (reportOpen && recv(ours.get(), &byte, 1, MSG_DONTWAIT) == 1 && byte == kProvedByte)
        return FirstStartResult{FirstStart::Proved, {}};
      return FirstStartResult{FirstStart::Ended, howItEnded(status)};
    }
  }
}

// rolledBack is read only when watch.rollBack is set; otherwise the line points to the package
// manager, whatever rolledBack holds.
std::string didNotStartLine(const FirstStartWatch& watch, std::string_view howItEnded,
                            const Result<void>& rolledBack) {
  std::string line =
      "[halvex updater] " + watch.newVersion + " did not start (" + std::string(howItEnded) + "); ";
  if (!watch.rollBack) return line + "the package manager can reinstall " + watch.oldVersion;
  if (!rolledBack) return line + watch.oldVersion + " could not be put back: " + rolledBack.error().message;
  return line + watch.oldVersion + " is back in place";
}

}  // namespace halvex::updater
