// Running one of the system's programs (dpkg-deb, dpkg, apt-get) from the root helper and reading what it
// printed.
//
// The program is named by its absolute path and gets only the environment given: nothing of the caller's
// reaches a program that runs as root. Its standard input is /dev/null and it inherits no descriptor of
// ours. Blocks until it exits; it is never killed, since stopping the package manager half-way would leave
// a half-installed package.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"

namespace halvex::updater {

struct ProgramRun {
  int status = -1;  // the exit status; -1 when a signal ended it
  // What it printed, each capped: past the cap, output is read and dropped.
  std::string out;
  std::string err;
};

// `argv[0]` is the program's absolute path. Fails only when it cannot be started ("cannot run PATH: ...").
Result<ProgramRun> runSystemProgram(const std::vector<std::string>& argv,
                                    const std::vector<std::string>& env);

// The environment of a package manager run: a fixed PATH (dpkg starts its own helpers by name), messages
// in the C locale, and no questions asked.
std::vector<std::string> packageManagerEnvironment();

// The first line of `text` that starts with `prefix` (without it), else the first line; control characters
// shown as "?", cut to one log line.
std::string firstLineOf(std::string_view text, std::string_view prefix = {});

}  // namespace halvex::updater
