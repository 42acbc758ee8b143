// The halvex-release command line: pack, keygen, sign and manifest.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "release/secret_key.h"

namespace halvex::release {

// What the commands take from the process, so tests can run them in-process.
struct CliEnvironment {
  std::ostream& out;
  std::ostream& err;
  std::function<std::int64_t()> now;           // seconds since 1970, for signature timestamps
  std::optional<std::string> sourceDateEpoch;  // SOURCE_DATE_EPOCH: the archive entries' time
  bool stdinIsTerminal = false;                // without --password-fd: ask the terminal, else read stdin
  KdfLimits kdfLimits = sensitiveKdfLimits();  // for new encrypted keys
  std::function<std::string()> pubDateNow;     // the manifest's default pub_date
};

// `args` excludes the program name. Returns the exit status: 0 done, 1 failed (one line
// "halvex-release: <reason>" on err), 2 wrong usage (the reason and the usage on err).
int runCli(const std::vector<std::string>& args, CliEnvironment& environment);

}  // namespace halvex::release
