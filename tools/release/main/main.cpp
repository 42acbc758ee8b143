// halvex-release: packs, signs and announces Halvex releases. See `halvex-release help`.
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "release/cli.h"
#include "release/release_manifest.h"

// Gathers what the tool takes from the process, such as streams, clock and terminal state, and
// hands it to runCli, whose return value becomes the exit status. The program name is left out of
// the arguments.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  halvex::release::CliEnvironment environment{
      .out = std::cout,
      .err = std::cerr,
      .now = [] { return static_cast<std::int64_t>(std::time(nullptr)); },
      .sourceDateEpoch = std::nullopt,
      .stdinIsTerminal = ::isatty(STDIN_FILENO) == 1,
      .kdfLimits = halvex::release::sensitiveKdfLimits(),
      .pubDateNow = halvex::release::rfc3339Now,
  };
  // An empty SOURCE_DATE_EPOCH counts as unset; otherwise its text is passed on unparsed.
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && *epoch)
    environment.sourceDateEpoch = epoch;
  return halvex::release::runCli(args, environment);
}
