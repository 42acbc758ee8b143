// Runs a function in a forked child and reports how the child ended and what it wrote to standard error, so
// tests can check fatal paths character for character.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "base/unique_fd.h"

namespace halvex::app::testing {

struct ChildOutcome {
  int exitStatus = -1;  // -1 when the child did not exit normally (a signal)
  std::string standardError;
};

// `body` runs in the child; if it returns, the child exits with status 0.
inline ChildOutcome runInChild(const std::function<void()>& body) {
  base::Pipe errors;
  if (!base::makePipe(errors)) std::abort();
  const pid_t pid = fork();
  if (pid < 0) std::abort();
  if (pid == 0) {
    errors.read.reset();
    dup2(errors.write.get(), STDERR_FILENO);  // the copy is not close-on-exec
    errors.write.reset();
    body();
    std::_Exit(0);
  }
  errors.write.reset();
  ChildOutcome outcome;
  char buffer[4096];
  ssize_t n;
  while ((n = read(errors.read.get(), buffer, sizeof buffer)) > 0)
    outcome.standardError.append(buffer, static_cast<size_t>(n));
  errors.read.reset();
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) outcome.exitStatus = WEXITSTATUS(status);
  return outcome;
}

}  // namespace halvex::app::testing
