/*
 * Starts a program with posix_spawn, drains its two output pipes in one poll loop, then reaps it
 * and returns its exit status with the captured text. The order matters: the parent's write ends
 * are closed before draining, since the loop waits for end of file on both pipes, and waitpid
 * comes after it, so that a program with much output does not block on a full pipe. The other
 * functions give a fixed environment and reduce program output to one short line.
 */
#include "services/updater/install/system_program.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

#include "base/os_error.h"
#include "base/unique_fd.h"

namespace halvex::updater {
namespace {

constexpr std::size_t kOutputCap = std::size_t{64} * 1024;
constexpr std::size_t kShownCap = 300;

// Reads both pipes to their end.
void collect(base::Pipe& out, base::Pipe& err, ProgramRun& run) {
  std::array<pollfd, 2> polled{pollfd{out.read.get(), POLLIN, 0}, pollfd{err.read.get(), POLLIN, 0}};
  std::array<std::string*, 2> texts{&run.out, &run.err};
  std::array<char, 4096> buffer{};
  while (polled[0].fd >= 0 || polled[1].fd >= 0) {
    if (poll(polled.data(), polled.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (std::size_t i = 0; i < polled.size(); ++i) {
      if (polled[i].fd < 0 || polled[i].revents == 0) continue;
      ssize_t got = read(polled[i].fd, buffer.data(), buffer.size());
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        // poll ignores an entry with a negative descriptor, so a finished pipe drops out while the
        // other is still read. A read error counts as the end too.
        polled[i].fd = -1;
        continue;
      }
      // With 65,000 bytes held and 4,096 just read, room is 536 and the rest is dropped. Once the
      // cap is reached room is 0, but reading goes on so that the program can keep writing.
      std::size_t room = kOutputCap - std::min(kOutputCap, texts[i]->size());
      texts[i]->append(buffer.data(), std::min(room, static_cast<std::size_t>(got)));
    }
  }
}

}  // namespace

Result<ProgramRun> runSystemProgram(const std::vector<std::string>& argv,
                                    const std::vector<std::string>& env) {
  const std::string shown = argv.empty() ? std::string("nothing") : argv[0];
  if (argv.empty() || !argv[0].starts_with('/'))
    return fail("cannot run " + shown + ": not an absolute path");
  base::Pipe out;
  base::Pipe err;
  if (!base::makePipe(out) || !base::makePipe(err))
    return fail("cannot run " + shown + ": " + base::osErrorText(errno));

  // posix_spawn wants pointers to mutable characters, hence the copies. They must outlive the call
  // and not change once their pointers are collected.
  std::vector<std::string> arguments = argv;
  std::vector<std::string> environment = env;
  std::vector<char*> argp;
  for (std::string& argument : arguments) argp.push_back(argument.data());
  argp.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.write.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.write.get(), STDERR_FILENO);
  // Has to follow the two dup2 actions, because it closes the original pipe descriptors they copy
  // from.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  sigset_t all;
  sigfillset(&all);
  // Blocked and ignored signals would otherwise carry over into the new program, so it starts with
  // an empty mask and default handling.
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t child = 0;
  // The error number is the return value, not errno, and the path is used as given, without a PATH
  // search.
  int spawned = posix_spawn(&child, argp[0], &actions, &attributes, argp.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  out.write.reset();
  err.write.reset();
  if (spawned != 0) return fail("cannot run " + shown + ": " + base::osErrorText(spawned));

  ProgramRun run;
  collect(out, err, run);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return fail("cannot run " + shown + ": " + base::osErrorText(errno));
  }
  // A non-zero exit is still a successful Result; callers have to look at status themselves.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::vector<std::string> packageManagerEnvironment() {
  return {"PATH=/usr/sbin:/usr/bin:/sbin:/bin", "LC_ALL=C", "DEBIAN_FRONTEND=noninteractive"};
}

std::string firstLineOf(std::string_view text, std::string_view prefix) {
  std::string_view chosen;
  std::string_view rest = text;
  while (!rest.empty()) {
    std::string_view line = rest.substr(0, rest.find('\n'));
    rest.remove_prefix(std::min(rest.size(), line.size() + 1));
    // The fallback is the first line that is not blank. For "Reading\nE: no space" and the prefix
    // "E: " it is "Reading", until the second line matches and replaces it with "no space".
    if (chosen.empty() && line.find_first_not_of(" \t\r") != std::string_view::npos) chosen = line;
    if (!prefix.empty() && line.starts_with(prefix)) {
      chosen = line.substr(prefix.size());
      break;
    }
  }
  while (!chosen.empty() && (chosen.back() == '\r' || chosen.back() == ' ')) chosen.remove_suffix(1);
  while (!chosen.empty() && chosen.front() == ' ') chosen.remove_prefix(1);
  std::string line(chosen.substr(0, kShownCap));
  // The cast keeps bytes from 0x80 up, as in UTF-8 text: as a signed char they would be negative
  // and turn into "?".
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return line;
}

}  // namespace halvex::updater
