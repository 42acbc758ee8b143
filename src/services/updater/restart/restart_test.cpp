#include "services/updater/restart/restart.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "services/updater/testing/fixtures.h"

namespace halvex::updater {
namespace {

namespace fs = std::filesystem;

std::string infoPlist(const std::string& executable) {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
  <key>CFBundleIdentifier</key><string>com.halvexre.desktop</string>
  <key>CFBundleExecutable</key><string>)" +
         executable + R"(</string>
</dict></plist>
)";
}

TEST(Restart, the_relaunched_executable_is_the_running_one_or_the_one_info_plist_names) {
  testing::TempDir dir;
  const fs::path macos = dir.path() / "Halvex.app" / "Contents" / "MacOS";
  fs::create_directories(macos);
  testing::writeFile(macos.parent_path() / "Info.plist", infoPlist("Halvex Next"));

  EXPECT_EQ(*relaunchExecutable("/opt/Halvex/halvex"), "/opt/Halvex/halvex");
  EXPECT_EQ(*relaunchExecutable("/opt/MacOS/halvex"), "/opt/MacOS/halvex");
  auto named = relaunchExecutable(macos / "halvex");
  ASSERT_TRUE(named.ok()) << named.error().message;
  EXPECT_EQ(*named, macos / "Halvex Next");

  for (const std::string& refused : {infoPlist("../../../bin/sh"), infoPlist(""), std::string("not a plist"),
                                     std::string("<plist version=\"1.0\"><array/></plist>")}) {
    testing::writeFile(macos.parent_path() / "Info.plist", refused);
    EXPECT_FALSE(relaunchExecutable(macos / "halvex").ok()) << refused;
  }
  fs::remove(macos.parent_path() / "Info.plist");
  EXPECT_FALSE(relaunchExecutable(macos / "halvex").ok());
}

struct ProbeRun {
  int status = -1;  // the exit status of the first process (the one that asked for the restart)
  std::string log;
  std::string errors;  // what the processes wrote to standard error
};

ProbeRun runProbe(const fs::path& executable, const fs::path& dir, std::vector<std::string> environment) {
  const fs::path log = dir / "log";
  const fs::path errors = dir / "errors";
  std::vector<std::string> arguments = {executable.string(), "--flag", "two words", "it's", ""};
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  environment.push_back("RESTART_PROBE_LOG=" + log.string());
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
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

const std::string kProbeArguments = "\t--flag\ttwo words\tit's\t\n";

TEST(
    Restart,
    a_restart_from_a_worker_ends_the_loop_and_starts_the_executable_info_plist_names_with_the_same_arguments) {
  testing::TempDir dir;
  const fs::path macos = dir.path() / "Hal vex's.app" / "Contents" / "MacOS";
  fs::create_directories(macos);
  fs::copy_file(HALVEX_RESTART_PROBE, macos / "halvex");
  fs::copy_file(HALVEX_RESTART_PROBE, macos / "halvex 2");
  // The release renamed its executable; the restart must follow the new Info.plist.
  testing::writeFile(macos.parent_path() / "Info.plist", infoPlist("halvex 2"));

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
    EXPECT_EQ(run.errors, "[halvex updater] restart failed: cannot start " + (bundle / "halvex").string() +
                              ": No such file or directory\n")
        << "from the main thread: " << fromMain;
  }
}

}  // namespace
}  // namespace halvex::updater
