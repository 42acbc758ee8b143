/*
 * Starts a program with posix_spawn, waits for it and gathers its exit status, peak memory and
 * standard error into one HelperRun.
 */
#include "services/updater/testing/helper_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "services/updater/testing/fixtures.h"

namespace halvex::updater::testing {

HelperRun runHelperProgram(std::vector<std::string> args, std::vector<std::string> env, int inputFd,
                           const std::filesystem::path& errorsFile) {
  // The pointers borrow the strings of args and env, so both vectors must stay unchanged until
  // posix_spawn returns.
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& variable : env) envp.push_back(variable.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, inputFd, STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  pid_t child = 0;
  HelperRun result;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    result.output = "could not start the helper";
    return result;
  }
  int status = 0;
  rusage usage{};
  // A signal can interrupt the wait, so EINTR retries; wait4 also reports the resource usage of
  // this one child.
  while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  // A child killed by a signal leaves the status at -1.
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  result.peakKib = usage.ru_maxrss;
  // Read only after the child has ended, so its own output is complete.
  result.output = readFile(errorsFile);
  return result;
}

}  // namespace halvex::updater::testing
