/*
 * Runs the probe against small shell scripts in place of bubblewrap and checks the text that
 * failure() gives for each way a run can end. The fixture makes a temporary folder for each test,
 * writes the script there and returns options that point at it. Building a probe starts the
 * script, and failure() then waits for it, so the folder has to outlive the probe.
 */
#include "host/gtk/sandbox_probe.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace halvex::host::gtk {
namespace {

using std::chrono::milliseconds;

// A stand-in for /usr/bin/bwrap: a shell script in a folder of the test's own.
class SandboxProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "sandbox-probe-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // /bin/true passes the constructor's check for an executable proxy and is never run. The unnamed
  // stream closes at the end of its statement, so the script is complete on disk before a probe
  // starts it.
  SandboxProbeOptions withBubblewrap(const std::string& body) {
    const std::filesystem::path script = dir_ / "bwrap";
    std::ofstream(script) << "#!/bin/sh\n" << body << "\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    return {.bubblewrap = script.string(), .dbusProxy = "/bin/true", .timeLimit = milliseconds(5000)};
  }

  std::filesystem::path dir_;
};

// The third script prints a blank line, an indented line with an escape byte, and "more". The
// expected text is the second line alone, trimmed, with the escape byte shown as "?".
TEST_F(SandboxProbeTest, tells_how_bubblewrap_ended) {
  const struct {
    const char* script;
    std::optional<std::string> failure;
  } cases[] = {
      {"exit 0", std::nullopt},
      {"echo 'bwrap: setting up uid map: Permission denied' >&2; exit 1",
       "bwrap: setting up uid map: Permission denied"},
      {"printf '\\n  bwrap: Creating new namespace failed: \\033[1mOperation not permitted  \\nmore\\n' >&2; "
       "exit 1",
       "bwrap: Creating new namespace failed: ?[1mOperation not permitted"},
      {"exit 3", "bubblewrap exited with status 3"},
      {"kill -9 $$", "bubblewrap ended with signal 9"},
      // What it says on success is nobody's business.
      {"echo 'a warning' >&2; exit 0", std::nullopt},
  };
  for (const auto& c : cases) {
    SandboxProbe probe(withBubblewrap(c.script));
    EXPECT_EQ(probe.failure(), c.failure) << c.script;
  }
}

// finish() stores 4096 of the 100000 bytes but reads on to the end, so the script is not left
// blocked on a full pipe; the line is then cut to 200.
TEST_F(SandboxProbeTest, keeps_only_the_start_of_a_long_complaint) {
  SandboxProbe probe(withBubblewrap("head -c 100000 /dev/zero | tr '\\0' x >&2; exit 1"));
  ASSERT_TRUE(probe.failure());
  EXPECT_EQ(*probe.failure(), std::string(200, 'x'));
}

TEST_F(SandboxProbeTest, gives_up_on_a_bubblewrap_that_hangs) {
  // With exec, sleep takes over the shell's process, so the kill at the time limit hits sleep
  // itself.
  SandboxProbeOptions options = withBubblewrap("exec sleep 30");
  options.timeLimit = milliseconds(200);
  const auto started = std::chrono::steady_clock::now();
  SandboxProbe probe(options);
  EXPECT_EQ(probe.failure(), "bubblewrap did not finish within 200 ms");
  // Ten seconds is well under the script's 30, so passing shows that the probe did not wait for
  // sleep to end.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

TEST_F(SandboxProbeTest, names_a_missing_program) {
  SandboxProbeOptions noBubblewrap = withBubblewrap("exit 0");
  noBubblewrap.bubblewrap = (dir_ / "missing-bwrap").string();
  EXPECT_EQ(SandboxProbe(noBubblewrap).failure(), noBubblewrap.bubblewrap + ": No such file or directory");

  SandboxProbeOptions noProxy = withBubblewrap("exit 0");
  noProxy.dbusProxy = (dir_ / "missing-proxy").string();
  EXPECT_EQ(SandboxProbe(noProxy).failure(), noProxy.dbusProxy + ": No such file or directory");
}

TEST_F(SandboxProbeTest, hands_bubblewrap_no_descriptor_of_this_process) {
  // A descriptor the process opened without close-on-exec, as libraries do: it must not reach the sandbox.
  const int leaked = open("/dev/null", O_RDONLY);
  // Below 3 it would be replaced by the probe's own standard streams and prove nothing.
  ASSERT_GE(leaked, 3);
  SandboxProbe probe(withBubblewrap("ls /proc/self/fd | tr '\\n' ' ' >&2; exit 1"));
  ASSERT_TRUE(probe.failure());
  // ls itself has the folder it lists open, as 3.
  EXPECT_EQ(*probe.failure(), "0 1 2 3");
  close(leaked);
}

TEST_F(SandboxProbeTest, ends_a_running_probe_when_dropped) {
  const std::filesystem::path mark = dir_ / "still-running";
  { SandboxProbe probe(withBubblewrap("sleep 0.2; touch " + mark.string())); }
  // The script would touch the file after about 200 ms, so 600 ms leaves time for a surviving
  // shell to show itself.
  usleep(600 * 1000);
  EXPECT_FALSE(std::filesystem::exists(mark));
}

}  // namespace
}  // namespace halvex::host::gtk
