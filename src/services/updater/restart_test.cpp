/*
 * Checks the restart against property lists written to disk, with relaunchExecutable taking only
 * the path of the running executable. The first test rewrites one Info.plist several times and
 * looks at the answer after each change. The second starts a probe from inside a bundle and reads
 * the log that its first run and its restarted run share.
 */
#include "services/updater/restart.h"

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

// Wraps `executable` in a small XML property list. The name goes in without escaping, so it must
// not contain characters such as "&" or "<" that XML reserves.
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

  // Neither path has MacOS directly inside Contents, so both come back unchanged although no such
  // files need exist.
  EXPECT_EQ(*relaunchExecutable("/opt/Halvex/halvex"), "/opt/Halvex/halvex");
  EXPECT_EQ(*relaunchExecutable("/opt/MacOS/halvex"), "/opt/MacOS/halvex");
  auto named = relaunchExecutable(macos / "halvex");
  ASSERT_TRUE(named.ok()) << named.error().message;
  EXPECT_EQ(*named, macos / "Halvex Next");

  // Besides names that are not plain file names, the list holds text that is no property list at
  // all and a well-formed one whose root is an array, where no key can be looked up.
  for (const std::string& refused : {infoPlist("../../../bin/sh"), infoPlist(""), std::string("not a plist"),
                                     std::string("<plist version=\"1.0\"><array/></plist>")}) {
    testing::writeFile(macos.parent_path() / "Info.plist", refused);
    EXPECT_FALSE(relaunchExecutable(macos / "halvex").ok()) << refused;
  }
  // Inside a bundle layout a missing Info.plist is an error too. There is no fallback to the
  // running executable.
  fs::remove(macos.parent_path() / "Info.plist");
  EXPECT_FALSE(relaunchExecutable(macos / "halvex").ok());
}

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
  const fs::path log = dir.path() / "log";

  std::vector<std::string> arguments = {(macos / "halvex").string(), "--flag", "two words", "it's", ""};
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  // Both lists must end with a null pointer, and their strings must stay in place until
  // posix_spawn returns.
  argv.push_back(nullptr);
  std::vector<std::string> environment = {"RESTART_PROBE_LOG=" + log.string()};
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);

  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), envp.data()), 0);
  int status = 0;
  // The process id survives the replacement, so this waits for the restarted program and the
  // status below is the one it ended with.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string expectedArguments = "\t--flag\ttwo words\tit's\t\n";
  // The second line must start with "halvex 2", the name in the property list, while the arguments
  // stay the same in both.
  EXPECT_EQ(testing::readFile(log), (macos / "halvex").string() + expectedArguments +
                                        (macos / "halvex 2").string() + expectedArguments);
}

}  // namespace
}  // namespace halvex::updater
