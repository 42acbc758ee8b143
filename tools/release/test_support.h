// Helpers for the release tool's tests: the tool run in-process with captured output, passwords handed
// over on a pipe, and shell commands (the real minisign) with their status and output.
#pragma once

#include <sodium.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/unique_fd.h"
#include "release/cli.h"
#include "services/updater/testing/fixtures.h"

namespace halvex::release::testing {

using updater::testing::readFile;
using updater::testing::TempDir;
using updater::testing::writeFile;

inline constexpr std::int64_t kFixedNow = 1714550400;  // 2024-05-01T08:00:00Z

// scrypt at its cheapest, so the tests of encrypted keys take milliseconds; the file format is the same.
inline KdfLimits fastKdfLimits() {
  return {crypto_pwhash_scryptsalsa208sha256_OPSLIMIT_MIN, crypto_pwhash_scryptsalsa208sha256_MEMLIMIT_MIN};
}

// The read end of a pipe that holds `text` and then ends; closed on destruction.
class PasswordPipe {
 public:
  explicit PasswordPipe(const std::string& text) {
    base::Pipe ends;
    if (!base::makePipe(ends)) std::abort();
    if (::write(ends.write.get(), text.data(), text.size()) != static_cast<ssize_t>(text.size()))
      std::abort();
    readEnd_ = std::move(ends.read);
  }
  std::string fdArgument() const { return std::to_string(readEnd_.get()); }

 private:
  base::UniqueFd readEnd_;
};

struct CliRun {
  int status = -1;
  std::string out;
  std::string err;
};

inline CliRun runTool(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  CliEnvironment environment{
      .out = out,
      .err = err,
      .now = [] { return kFixedNow; },
      .sourceDateEpoch = std::nullopt,
      .stdinIsTerminal = false,
      .kdfLimits = fastKdfLimits(),
      .pubDateNow = [] { return std::string("2024-05-01T08:00:00Z"); },
  };
  CliRun run;
  run.status = runCli(args, environment);
  run.out = out.str();
  run.err = err.str();
  return run;
}

inline std::string shellQuoted(const std::filesystem::path& path) {
  std::string text = "'";
  for (char c : path.string()) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return text + "'";
}

struct ShellRun {
  int status = -1;
  std::string output;  // standard output and standard error together
};

// Runs `command` through the shell with `input` on its standard input.
inline ShellRun runShell(const std::string& command, const std::string& input = "") {
  char inputPath[] = "/tmp/halvex-release-input-XXXXXX";
  base::UniqueFd inputFd(::mkstemp(inputPath));
  if (!inputFd.valid() ||
      ::write(inputFd.get(), input.data(), input.size()) != static_cast<ssize_t>(input.size()))
    std::abort();
  inputFd.reset();
  ShellRun run;
  FILE* pipe = ::popen(("(" + command + ") <" + inputPath + " 2>&1").c_str(), "r");
  if (!pipe) std::abort();
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, got);
  const int status = ::pclose(pipe);
  ::unlink(inputPath);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace halvex::release::testing
