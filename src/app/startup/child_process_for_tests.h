// Runs a function in a forked child and reports how the child ended and what it wrote to standard error, so
// tests can check fatal paths character for character.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace halvex::app::testing {

struct ChildOutcome {
  int exitStatus = -1;  // -1 when the child did not exit normally (a signal)
  std::string standardError;
};

// `body` runs in the child; if it returns, the child exits with status 0.
inline ChildOutcome runInChild(const std::function<void()>& body) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) std::abort();
  const pid_t pid = fork();
  if (pid < 0) std::abort();
  if (pid == 0) {
    close(pipeFds[0]);
    dup2(pipeFds[1], STDERR_FILENO);
    close(pipeFds[1]);
    body();
    std::_Exit(0);
  }
  close(pipeFds[1]);
  ChildOutcome outcome;
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
    outcome.standardError.append(buffer, static_cast<size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) outcome.exitStatus = WEXITSTATUS(status);
  return outcome;
}

}  // namespace halvex::app::testing
