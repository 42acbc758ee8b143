/*
 * Checks which executable a restart picks and then carries out real restarts. The first test calls
 * relaunchExecutable directly, with a table in place of a property-list reader. The others copy a
 * probe program into a temporary directory, start it through runProbe and compare its exit status,
 * its log and its standard error. Replacing a process keeps its process id, so waiting for the one
 * spawned child covers the first run and the restarted one alike. The log therefore tells how many
 * runs there were and from which path each one started.
 */
#include "services/updater/restart/restart.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "services/updater/testing/fixtures.h"

namespace halvex::updater {
namespace {

namespace fs = std::filesystem;

// Stands in for a platform's property-list reader: answers from a table and counts its calls.
class TableReader final : public BundleExecutableReader {
 public:
  // Keyed by the exact path asked for. A value can be a name or a failure, so a test scripts both
  // outcomes here.
  std::map<fs::path, Result<std::string>> answers;
  // Mutable because executableName is const in the interface and still has to record the call.
  mutable std::vector<fs::path> asked;

  Result<std::string> executableName(const fs::path& infoPlist) const override {
    asked.push_back(infoPlist);
    auto found = answers.find(infoPlist);
    // A path outside the table yields a failure, so a lookup of the wrong file shows up as an
    // error and not as a name.
    if (found == answers.end()) return fail("no such file");
    return found->second;
  }
};

TEST(Restart, the_relaunched_executable_is_the_running_one_or_the_one_the_bundle_reader_names) {
  const fs::path macos = "/Applications/Halvex.app/Contents/MacOS";
  const fs::path infoPlist = "/Applications/Halvex.app/Contents/Info.plist";
  TableReader reader;
  reader.answers.emplace(infoPlist, std::string("Halvex Next"));

  // The first path has neither directory, the second has MacOS without Contents and the third
  // Contents without MacOS. Each must come back unchanged.
  EXPECT_EQ(*relaunchExecutable("/opt/Halvex/halvex", &reader), "/opt/Halvex/halvex");
  EXPECT_EQ(*relaunchExecutable("/opt/MacOS/halvex", &reader), "/opt/MacOS/halvex");
  EXPECT_EQ(*relaunchExecutable("/opt/Contents/halvex", &reader), "/opt/Contents/halvex");
  // This has to come before the first bundle path is tried, since it proves that the three plain
  // layouts never reach the reader.
  EXPECT_TRUE(reader.asked.empty());
  auto named = relaunchExecutable(macos / "halvex", &reader);
  ASSERT_TRUE(named.ok()) << named.error().message;
  EXPECT_EQ(*named, macos / "Halvex Next");
  // One lookup only, of the file next to the MacOS directory: Contents/MacOS/halvex leads to
  // Contents/Info.plist.
  EXPECT_EQ(reader.asked, std::vector<fs::path>{infoPlist});

  // A build without a reader (Linux) restarts the running executable, in any layout.
  EXPECT_EQ(*relaunchExecutable(macos / "halvex", nullptr), macos / "halvex");

  // The name is joined to the MacOS directory, so "../../../bin/sh" would climb out of the bundle
  // and ".." would denote Contents itself. "MacOS/halvex" is refused for its separator, although
  // it does not climb.
  for (const char* refused : {"../../../bin/sh", "", ".", "..", "MacOS/halvex"}) {
    reader.answers.insert_or_assign(infoPlist, std::string(refused));
    auto answer = relaunchExecutable(macos / "halvex", &reader);
    ASSERT_FALSE(answer.ok()) << refused;
    EXPECT_EQ(answer.error().message, infoPlist.string() + " names an executable outside Contents/MacOS");
  }
  // A failure from the reader itself must pass through with its own text, not be reworded as the
  // message above.
  reader.answers.insert_or_assign(infoPlist, fail(infoPlist.string() + " names no CFBundleExecutable"));
  auto unreadable = relaunchExecutable(macos / "halvex", &reader);
  ASSERT_FALSE(unreadable.ok());
  EXPECT_EQ(unreadable.error().message, infoPlist.string() + " names no CFBundleExecutable");
}

// Starts out as a failed run: status stays -1, which WEXITSTATUS (0 to 255) cannot yield, if the
// process does not start or is ended by a signal.
struct ProbeRun {
  int status = -1;  // the exit status of the first process (the one that asked for the restart)
  std::string log;
  std::string errors;  // what the processes wrote to standard error
};

// Runs `executable` to its end with fixed arguments. The child sees only `environment` and the log
// variable, because posix_spawn gets an explicit list and nothing is inherited from the test
// process.
ProbeRun runProbe(const fs::path& executable, const fs::path& dir, std::vector<std::string> environment) {
  const fs::path log = dir / "log";
  const fs::path errors = dir / "errors";
  std::vector<std::string> arguments = {executable.string(), "--flag", "two words", "it's", ""};
  std::vector<char*> argv;
  // The pointers refer to the strings in `arguments`, so that vector must not change until the
  // spawn is done. The null pointer after them marks the end of the list.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // Added before the pointers are taken below, because growing the vector later could move the
  // strings and leave envp dangling.
  environment.push_back("RESTART_PROBE_LOG=" + log.string());
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The redirection happens in the child alone. Descriptor 2 stays open when the process is
  // replaced, so both runs write to the same file.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  ProbeRun run;
  pid_t child = 0;
  int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return run;
  run.status = WEXITSTATUS(status);
  run.log = testing::readFile(log);
  run.errors = testing::readFile(errors);
  return run;
}

// What one run adds to the log after its executable path: a tab before each argument and a newline
// at the end. "two words" and "it's" would come out split or altered if a shell parsed them again.
const std::string kProbeArguments = "\t--flag\ttwo words\tit's\t\n";

TEST(
    Restart,
    a_restart_from_a_worker_ends_the_loop_and_starts_the_executable_the_bundle_names_with_the_same_arguments) {
  testing::TempDir dir;
  // The space and the apostrophe put the executable's path to the same test as the arguments.
  const fs::path macos = dir.path() / "Hal vex's.app" / "Contents" / "MacOS";
  fs::create_directories(macos);
  fs::copy_file(HALVEX_RESTART_PROBE, macos / "halvex");
  // Both names exist, so starting the wrong one would still exit with 0, and only the path in the
  // second log line would give it away.
  fs::copy_file(HALVEX_RESTART_PROBE, macos / "halvex 2");
  // The release renamed its executable; the restart must follow the new Info.plist (the probe's stand-in
  // reader takes the file's text as the name).
  testing::writeFile(macos.parent_path() / "Info.plist", "halvex 2");

  ProbeRun run = runProbe(macos / "halvex", dir.path(), {});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.log,
            (macos / "halvex").string() + kProbeArguments + (macos / "halvex 2").string() + kProbeArguments);
}

TEST(Restart,
     a_bundle_without_the_macos_layout_restarts_its_own_executable_from_a_worker_or_the_main_thread) {
  for (bool fromMain : {false, true}) {
    testing::TempDir dir;
    const fs::path bundle = dir.path() / "Hal vex";
    fs::create_directories(bundle);
    fs::copy_file(HALVEX_RESTART_PROBE, bundle / "halvex");
    std::vector<std::string> environment;
    if (fromMain) environment.emplace_back("RESTART_PROBE_FROM_MAIN=1");

    ProbeRun run = runProbe(bundle / "halvex", dir.path(), environment);
    EXPECT_EQ(run.status, 0) << "from the main thread: " << fromMain << "; " << run.errors;
    EXPECT_EQ(run.log,
              (bundle / "halvex").string() + kProbeArguments + (bundle / "halvex").string() + kProbeArguments)
        << "from the main thread: " << fromMain;
    // A restart that works must leave standard error empty.
    EXPECT_EQ(run.errors, "");
  }
}

TEST(Restart, a_relaunch_that_cannot_start_the_executable_exits_with_status_1_and_says_why) {
  for (bool fromMain : {false, true}) {
    testing::TempDir dir;
    const fs::path bundle = dir.path() / "Halvex";
    fs::create_directories(bundle);
    fs::copy_file(HALVEX_RESTART_PROBE, bundle / "halvex");
    std::vector<std::string> environment = {"RESTART_PROBE_REMOVE_SELF=1"};
    if (fromMain) environment.emplace_back("RESTART_PROBE_FROM_MAIN=1");

    ProbeRun run = runProbe(bundle / "halvex", dir.path(), environment);
    EXPECT_EQ(run.status, 1) << "from the main thread: " << fromMain;
    EXPECT_EQ(run.log, (bundle / "halvex").string() + kProbeArguments)
        << "from the main thread: " << fromMain;
    // The text after the path is the system's message for ENOENT: the executable is gone when the
    // relaunch tries to start it. That is also why the log above holds a single line.
    EXPECT_EQ(run.errors, "[halvex updater] restart failed: cannot start " + (bundle / "halvex").string() +
                              ": No such file or directory\n")
        << "from the main thread: " << fromMain;
  }
}

}  // namespace
}  // namespace halvex::updater
