// The watch of a new version's first start, with real processes: the probe program (testing/programs/
// first_start_probe.cpp) installs a release of itself over its own bundle, keeping the old one, and restarts
// into it as the update task does; the release's probe proves itself, crashes, exits or hangs.
#include "services/updater/restart/first_start_watch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/unique_fd.h"
#include "services/updater/install/install_directories.h"
#include "services/updater/install/kept_bundle.h"
#include "services/updater/restart/first_start_report.h"
#include "services/updater/testing/archives.h"
#include "services/updater/testing/fixtures.h"

namespace halvex::updater {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a test can compare errors() with ""
// whether or not a probe ever created the file.
std::string readText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string probeBinary() {
  return readText(HALVEX_FIRST_START_PROBE);
}

class FirstStartWatchTest : public ::testing::Test {
 protected:
  // Tests that loop over cases call this again to put 1.4.0 back over whatever the previous case
  // left at the bundle path. It does not remove the log, the error file, the process list or the
  // cache's content, so each loop deletes the ones its checks depend on.
  void SetUp() override {
    apps_ = dir_.path() / "apps";
    bundle_ = apps_ / "Halvex";
    fs::create_directories(bundle_);
    fs::create_directories(dir_.path() / "cache");
    testing::writeFile(bundle_ / ".halvex-bundle", "bundle\n");
    testing::writeFile(bundle_ / "halvex", probeBinary());
    fs::permissions(bundle_ / "halvex", fs::perms(0755));
    testing::writeFile(bundle_ / "version", "1.4.0\n");
    testing::writeFile(bundle_ / "mode", "watch\n");
    // Taken before any probe runs; a rolled-back bundle and a kept bundle are both compared with
    // this snapshot in full.
    original_ = testing::snapshotTree(bundle_);
  }

  void TearDown() override { killProbes(); }

  // Every probe of this test still running (a process id from the list whose executable lies here).
  void killProbes() const {
    // A listed process may have ended and its id may since belong to a stranger, so the executable
    // link is checked before killing. A prefix is compared, not the whole path, because the link
    // follows an executable that was moved into the kept folder and gains a " (deleted)" suffix
    // once the file is removed.
    for (pid_t pid : pids()) {
      std::error_code error;
      const fs::path exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
      if (!error && exe.string().starts_with(apps_.string())) kill(pid, SIGKILL);
    }
  }

  // The release 2.0.0 of the probe, whose first start behaves as `mode` says.
  void offerRelease(const std::string& mode) const {
    // The release holds the same probe program as the installed bundle; only the version and mode
    // files differ, and the probe takes its behaviour from them.
    testing::ArchiveBuilder archive;
    archive.directory("Halvex")
        .file("Halvex/.halvex-bundle", "bundle\n")
        .file("Halvex/halvex", probeBinary(), 0755)
        .file("Halvex/version", "2.0.0\n")
        .file("Halvex/mode", mode + "\n");
    testing::writeFile(dir_.path() / "release.tar.gz", archive.finish());
  }

  // Starts the bundle's executable, standard error to a file.
  pid_t start(std::vector<std::string> extra = {}, int descriptor3 = -1) const {
    // This list is the child's whole environment; nothing of the test's own is passed on. The
    // extra variables are inserted before the pointers are taken, since growing the vector
    // afterwards would leave envp pointing at moved strings.
    std::vector<std::string> environment = {
        "RESTART_PROBE_LOG=" + (dir_.path() / "log").string(),
        "FIRST_START_PROBE_PIDS=" + (dir_.path() / "pids").string(),
        "FIRST_START_PROBE_ARCHIVE=" + (dir_.path() / "release.tar.gz").string(),
        "XDG_CACHE_HOME=" + (dir_.path() / "cache").string(),
    };
    environment.insert(environment.end(), extra.begin(), extra.end());
    std::vector<char*> envp;
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::string executable = (bundle_ / "halvex").string();
    char* argv[] = {executable.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Append mode lets the watcher, the new version and a restored old version write to one file
    // without overwriting each other's lines.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (dir_.path() / "errors").c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    // The duplicate carries no close-on-exec flag, so the probe finds it as descriptor 3 although
    // the tests open their own ends with that flag.
    if (descriptor3 >= 0) posix_spawn_file_actions_adddup2(&actions, descriptor3, 3);
    pid_t child = 0;
    EXPECT_EQ(posix_spawn(&child, argv[0], &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    return child;
  }

  // Blocks until the process ends and reaps it. A death by signal is mapped as shells do it:
  // SIGABRT (6) gives 134, SIGKILL (9) gives 137. A watcher that replaces itself keeps its process
  // id, so the status is then that of the restored version.
  static int exitStatus(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::string log() const { return readText(dir_.path() / "log"); }
  std::string errors() const { return readText(dir_.path() / "errors"); }
  // Each line holds a version and a process id, in the order the probes wrote them. A missing file
  // gives an empty list, which makes killProbes do nothing.
  std::vector<pid_t> pids() const {
    std::vector<pid_t> found;
    std::istringstream lines(readText(dir_.path() / "pids"));
    std::string version;
    pid_t pid = 0;
    while (lines >> version >> pid) found.push_back(pid);
    return found;
  }

  // Polls every 10 ms for at most 20 seconds. The assertion leaves only this helper, so after a
  // timeout the calling test records the failure and still goes on to its next line.
  void waitForLog(const std::string& text) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (log().find(text) == std::string::npos) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no \"" << text << "\" in:\n" << log();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // Nobody holds a lock on the kept bundle's folder: the next start is free to decide about it.
  bool keptIsUnlocked() const {
    auto kept = testing::keptDirectories(apps_);
    if (kept.size() != 1) return false;
    base::UniqueFd fd(open(kept[0].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // With LOCK_NB a lock held elsewhere makes this fail at once and not block. The lock gained
    // here goes when `fd` closes on return, so the check leaves nothing locked behind.
    return fd.valid() && flock(fd.get(), LOCK_EX | LOCK_NB) == 0;
  }

  testing::TempDir dir_;
  fs::path apps_;
  fs::path bundle_;
  std::map<std::string, std::string> original_;
};

TEST_F(FirstStartWatchTest, a_release_that_ends_before_its_proof_is_rolled_back_and_refused) {
  struct Case {
    const char* mode;
    const char* howItEnded;
  };
  for (const Case& c : {Case{"crash", "signal SIGABRT"}, Case{"exit3", "exit status 3"}}) {
    SCOPED_TRACE(c.mode);
    SetUp();
    offerRelease(c.mode);
    // The log and the errors are compared whole, so lines of the crash case would fail the exit3
    // case. The cache must go too, because it holds the refusal of 2.0.0 recorded by the case
    // before.
    fs::remove(dir_.path() / "log");
    fs::remove(dir_.path() / "errors");
    fs::remove_all(dir_.path() / "cache");
    const pid_t watcher = start();
    // The old version comes back in the watcher's own process, and finds 2.0.0 refused.
    EXPECT_EQ(exitStatus(watcher), 0);
    // The last start is logged without "watched": the restored version runs as an ordinary start,
    // with no watch of its own.
    EXPECT_EQ(
        log(),
        "1.4.0 starts\n1.4.0 installed\n2.0.0 starts watched\n1.4.0 starts\n1.4.0 runs, 2.0.0 refused\n");
    EXPECT_EQ(errors(), "[halvex updater] 2.0.0 did not start (" + std::string(c.howItEnded) +
                            "); 1.4.0 is back in place\n");
    EXPECT_EQ(testing::snapshotTree(bundle_), original_);
    // Neither a kept folder nor a leftover of the install remains beside the bundle.
    EXPECT_EQ(testing::listDirectory(apps_), "Halvex");
    EXPECT_EQ(readText(dir_.path() / "cache" / "probe" / "refused-release"), "2.0.0\n");
  }
}

TEST_F(FirstStartWatchTest, a_release_that_proved_itself_stays_though_it_crashes_later) {
  offerRelease("prove-then-abort");
  const pid_t watcher = start();
  // This is the watcher's own status: the release's later abort does not reach it, because the
  // proof has already settled the outcome.
  EXPECT_EQ(exitStatus(watcher), 0);
  EXPECT_EQ(log(), "1.4.0 starts\n1.4.0 installed\n2.0.0 starts watched\n2.0.0 proved\n");
  EXPECT_EQ(errors(), "");
  EXPECT_EQ(readText(bundle_ / "version"), "2.0.0\n");
  EXPECT_EQ(testing::listDirectory(apps_), "Halvex");
  EXPECT_FALSE(fs::exists(dir_.path() / "cache" / "probe"));
}

TEST_F(FirstStartWatchTest,
       a_watch_that_runs_out_of_time_leaves_the_new_version_running_and_the_kept_one_beside) {
  offerRelease("hang");
  // Shortens the limit to 300 ms, so that the hanging release outlasts it without a wait of two
  // minutes.
  const pid_t watcher = start({"FIRST_START_PROBE_LIMIT_MS=300"});
  EXPECT_EQ(exitStatus(watcher), 0);
  EXPECT_EQ(log(), "1.4.0 starts\n1.4.0 installed\n2.0.0 starts watched\n");
  EXPECT_EQ(errors(), "");
  const auto running = pids();
  ASSERT_EQ(running.size(), 2u);
  // Signal 0 delivers nothing and only asks whether the process exists. Entry 0 is the old
  // version, which started first, and entry 1 the release.
  EXPECT_EQ(kill(running[1], 0), 0) << "the new version was left running";
  EXPECT_EQ(testing::listDirectoryShowingKept(apps_), "<kept>, Halvex");
  // The new version is still running here. Had it inherited the descriptor that holds the lock,
  // the lock would have outlived the watcher.
  EXPECT_TRUE(keptIsUnlocked());
  killProbes();
}

// kill -9 of the watcher at each point of the watch leaves one runnable bundle at the bundle path and, beside
// it, at most the kept one, unlocked: start-up's clean-up keeps it, and the next start that proves itself
// removes it.
TEST_F(FirstStartWatchTest, a_watcher_killed_at_any_point_leaves_what_the_next_start_cleans_up) {
  struct Case {
    const char* point;
    const char* release;
    std::vector<std::string> environment;
    const char* waitFor;
  };
  // `waitFor` is the log text that shows the point has been reached. The middle case needs no
  // pause variable: a hanging release stays unproved for as long as the default limit lasts.
  const Case cases[] = {
      {"before the new version starts",
       "prove-and-stay",
       {"FIRST_START_PROBE_PAUSE=before-start"},
       "1.4.0 paused"},
      {"while it runs unproved", "hang", {}, "2.0.0 starts watched"},
      {"after it proved itself", "prove-and-stay", {"FIRST_START_PROBE_PAUSE=after-proof"}, "1.4.0 paused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.point);
    SetUp();
    fs::remove(dir_.path() / "log");
    fs::remove(dir_.path() / "pids");
    offerRelease(c.release);
    const pid_t watcher = start(c.environment);
    waitForLog(c.waitFor);
    ASSERT_EQ(kill(watcher, SIGKILL), 0);
    EXPECT_EQ(exitStatus(watcher), 128 + SIGKILL);
    // The new version survives the death of its watcher, so it is ended separately before the
    // folder is examined and started again.
    killProbes();

    // All three points lie after the install, so the bundle path already holds 2.0.0 in each case.
    EXPECT_EQ(readText(bundle_ / "version"), "2.0.0\n");
    EXPECT_EQ(testing::listDirectoryShowingKept(apps_), "<kept>, Halvex");
    // Fatal, because the next line indexes the first kept folder and needs exactly one to exist.
    ASSERT_TRUE(keptIsUnlocked());
    EXPECT_EQ(testing::snapshotTree(testing::keptDirectories(apps_)[0] / std::string(kKeptBundleName)),
              original_);
    removeInstallLeftoversBeside(bundle_);
    EXPECT_EQ(testing::listDirectoryShowingKept(apps_), "<kept>, Halvex") << "start-up's clean-up keeps it";

    // The next start of the new version proves itself (unwatched) and takes the kept bundle away.
    testing::writeFile(bundle_ / "mode", "prove-then-abort\n");
    fs::remove(dir_.path() / "log");
    const pid_t next = start();
    EXPECT_EQ(exitStatus(next), 128 + SIGABRT);
    EXPECT_EQ(log(), "2.0.0 starts\n2.0.0 proved\n");
    EXPECT_EQ(testing::listDirectory(apps_), "Halvex");
  }
}

TEST_F(FirstStartWatchTest, a_descriptor_3_that_is_not_a_watchers_socket_makes_no_watched_start) {
  // Every start exits with status 3, watched or not, so only the log line tells the two apart.
  testing::writeFile(bundle_ / "mode", "exit3\n");
  struct Case {
    const char* name;
    int type;  // 0: a pipe
    std::string greeting;
    bool watched;
  };
  const Case cases[] = {
      {"a pipe", 0, std::string(kWatchGreeting), false},
      {"a stream socket", SOCK_STREAM, std::string(kWatchGreeting), false},
      {"no greeting", SOCK_SEQPACKET, "", false},
      {"another greeting", SOCK_SEQPACKET, "halvex first start!", false},
      // What only the parent can arrange: its own socket, greeting first.
      {"the parent's greeting", SOCK_SEQPACKET, std::string(kWatchGreeting), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int fds[2];
    // Both calls fill the array so that what is written to fds[1] can be read from fds[0]; the
    // child therefore gets fds[0] for the pipe and the sockets alike.
    ASSERT_EQ(c.type == 0 ? pipe2(fds, O_CLOEXEC) : socketpair(AF_UNIX, c.type | SOCK_CLOEXEC, 0, fds), 0);
    base::UniqueFd ours(fds[1]);
    base::UniqueFd theirs(fds[0]);
    if (!c.greeting.empty()) {
      // Written before the start, the greeting waits in the kernel's buffer and is there when the
      // child first looks.
      ASSERT_GT(write(ours.get(), c.greeting.data(), c.greeting.size()), 0);
    }
    fs::remove(dir_.path() / "log");
    EXPECT_EQ(exitStatus(start({}, theirs.get())), 3);
    EXPECT_EQ(log(), c.watched ? "1.4.0 starts watched\n" : "1.4.0 starts\n");
  }
}

TEST(FirstStartWatchLine, names_how_it_ended_and_what_came_of_the_rollback) {
  FirstStartWatch watch;
  watch.newVersion = "1.5.0";
  watch.oldVersion = "1.4.0";
  watch.rollBack = [] { return Result<void>(); };
  EXPECT_EQ(didNotStartLine(watch, "signal SIGSEGV", {}),
            "[halvex updater] 1.5.0 did not start (signal SIGSEGV); 1.4.0 is back in place");
  EXPECT_EQ(
      didNotStartLine(watch, "exit status 1", fail("Permission denied")),
      "[halvex updater] 1.5.0 did not start (exit status 1); 1.4.0 could not be put back: Permission denied");
  watch.rollBack = nullptr;
  // An empty rollBack decides the wording by itself: the result passed here is a success, yet the
  // line points to the package manager.
  EXPECT_EQ(didNotStartLine(watch, "exit status 1", {}),
            "[halvex updater] 1.5.0 did not start (exit status 1); the package manager can reinstall 1.4.0");
}

}  // namespace
}  // namespace halvex::updater
