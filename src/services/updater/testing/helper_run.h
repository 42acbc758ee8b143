// Running the root helper program as its tests do: as this process's user (root there), with a given
// environment, standard input from a descriptor and standard error kept. Test-only.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace halvex::updater::testing {

struct HelperRun {
  int status = -1;     // exit status, or -1 when it did not exit
  std::string output;  // standard error
  long peakKib = 0;    // the most memory it held, in KiB
};

// Runs `args[0]` with `args` and `env` as its whole environment; standard error goes to `errorsFile`.
HelperRun runHelperProgram(std::vector<std::string> args, std::vector<std::string> env, int inputFd,
                           const std::filesystem::path& errorsFile);

}  // namespace halvex::updater::testing
