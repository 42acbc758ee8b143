#include "services/updater/install/release_preflight.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "base/unique_fd.h"
#include "services/updater/install/install.h"
#include "services/updater/testing/archives.h"
#include "services/updater/testing/fixtures.h"

namespace halvex::updater {
namespace {

namespace fs = std::filesystem;

class ReleasePreflight : public ::testing::Test {
 protected:
  Result<void> check(const std::string& script, fs::perms mode = fs::perms(0755)) {
    testing::writeFile(bundle_ / "halvex", script);
    fs::permissions(bundle_ / "halvex", mode);
    return checkNow();
  }
  Result<void> checkNow() {
    base::UniqueFd fd(open(bundle_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return checkReleaseStarts(fd.get(), "2.0.0");
  }

  testing::TempDir dir_;
  // Members are initialised in the order they are declared, so `dir_` must stay above this one,
  // whose initialiser uses it.
  fs::path bundle_ = [this] {
    fs::create_directories(dir_.path() / "staged");
    return dir_.path() / "staged";
  }();
};

TEST_F(ReleasePreflight, the_executable_must_run_and_print_the_version_it_is_installed_as) {
  struct Case {
    const char* name;
    std::string script;
    const char* error;  // nullptr: it passes
  };
  // Output and exit status are judged separately. "2.0.0" and "started" on two lines are joined
  // into "2.0.0 started", which is not the version. The failure with a reason prints the right
  // version too, but exits with 1, so the first line of its standard error is reported and "more"
  // is dropped. The missing interpreter makes execve fail, and that error arrives through the exec
  // failure pipe. Descriptor 5 is the first one the child closes before the exec.
  const Case cases[] = {
      {"the version", "#!/bin/sh\n[ \"$1\" = --version ] && echo 2.0.0\n", nullptr},
      {"the version with a v", "#!/bin/sh\necho v2.0.0\n", nullptr},
      {"another version", "#!/bin/sh\necho 2.0.1\n", "the new version names itself 2.0.1, not 2.0.0"},
      {"nothing", "#!/bin/sh\n", "the new version names itself nothing, not 2.0.0"},
      {"more than the version", "#!/bin/sh\necho 2.0.0; echo started\n",
       "the new version names itself 2.0.0 started, not 2.0.0"},
      {"a failure with a reason",
       "#!/bin/sh\necho 2.0.0\necho 'GLIBC_2.99 not found' >&2\necho more >&2\nexit 1\n",
       "the new version cannot start on this system: GLIBC_2.99 not found"},
      {"a silent failure", "#!/bin/sh\nexit 3\n",
       "the new version cannot start on this system: `halvex --version` exited with status 3"},
      {"a missing interpreter", "#!/nonexistent/sh\necho 2.0.0\n",
       "the new version cannot start on this system: halvex: No such file or directory"},
      {"a crash", "#!/bin/sh\nkill -SEGV $$\n",
       "the new version cannot start on this system: `halvex --version` ended with signal 11"},
      {"an environment of its own", "#!/bin/sh\n[ -z \"$HOME$DISPLAY\" ] && echo 2.0.0\n", nullptr},
      {"nothing of ours open", "#!/bin/sh\n[ -e /proc/self/fd/5 ] || echo 2.0.0\n", nullptr},
  };
  // Set in this process so that the case about the environment would fail if the child inherited
  // it.
  setenv("DISPLAY", ":99", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto checked = check(c.script);
    if (c.error == nullptr) {
      EXPECT_TRUE(checked.ok()) << checked.error().message;
    } else {
      // Stops here on an unexpected success, since the next line reads an error that would not
      // exist.
      ASSERT_FALSE(checked.ok());
      EXPECT_EQ(checked.error().message, c.error);
    }
  }
  unsetenv("DISPLAY");
  // Without any execute bit execve is refused, for root as well, so the script's correct output
  // never comes into play.
  auto notExecutable = check("#!/bin/sh\necho 2.0.0\n", fs::perms(0644));
  ASSERT_FALSE(notExecutable.ok());
  EXPECT_EQ(notExecutable.error().message,
            "the new version cannot start on this system: halvex: Permission denied");
}

// What the executable starts in the background ends with the check: a child that exits leaves nothing
// behind and the check does not wait for what it started, and one whose time is up ends with everything it
// started. This test process reaps the orphans (a child subreaper), so it sees each end and its cause.
TEST_F(ReleasePreflight, what_the_executable_starts_ends_with_the_check_and_never_holds_it_up) {
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  struct Case {
    const char* name;
    std::string script;  // writes the pids of what it starts, one a line, to the file named in $PIDS
    const char* error;   // nullptr: it passes
  };
  const Case cases[] = {
      {"a child holding the output after the version",
       "#!/bin/sh\nsleep 600 &\necho $! >> PIDS\necho 2.0.0\n", nullptr},
      {"a child holding the output before the version, and one of its own",
       "#!/bin/sh\n(sleep 600 & echo $! >> PIDS; exec sleep 600) &\necho $! >> PIDS\n"
       "while [ $(wc -l < PIDS) -lt 2 ]; do sleep 0.01; done\necho 2.0.0\n",
       nullptr},
      {"a child writing to the error output without end",
       "#!/bin/sh\nyes >&2 &\necho $! >> PIDS\necho 2.0.0\n", nullptr},
      {"a child started by an executable whose time is up",
       "#!/bin/sh\nsleep 600 &\necho $! >> PIDS\nexec sleep 600\n",
       "the new version cannot start on this system: `halvex --version` did not finish in time"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path pids = dir_.path() / "pids";
    std::string script = c.script;
    for (auto at = script.find("PIDS"); at != std::string::npos; at = script.find("PIDS", at))
      script.replace(at, 4, pids.string());
    testing::writeFile(pids, "");
    testing::writeFile(bundle_ / "halvex", script);
    fs::permissions(bundle_ / "halvex", fs::perms(0755));
    base::UniqueFd fd(open(bundle_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Far shorter than the children's sleep: a check that waited for them would run out of time.
    PreflightOptions options;
    options.timeLimit = std::chrono::milliseconds(3000);
    auto checked = checkReleaseStarts(fd.get(), "2.0.0", options);
    if (c.error == nullptr) {
      EXPECT_TRUE(checked.ok()) << checked.error().message;
    } else {
      ASSERT_FALSE(checked.ok());
      EXPECT_EQ(checked.error().message, c.error);
    }
    std::istringstream listed(testing::readFile(pids));
    std::set<pid_t> started;
    for (pid_t pid = 0; listed >> pid;) started.insert(pid);
    ASSERT_FALSE(started.empty());
    // Each becomes ours once its parent has gone; one that was not ended would hold this wait up for the
    // test's time limit, and fail it.
    std::set<pid_t> ended;
    while (ended.size() < started.size()) {
      int status = 0;
      const pid_t pid = waitpid(-1, &status, 0);
      ASSERT_GT(pid, 0) << "waiting for " << started.size() - ended.size() << " more";
      EXPECT_TRUE(started.contains(pid)) << "an unexpected child " << pid;
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
          << "pid " << pid << " status " << status;
      ended.insert(pid);
    }
    // Nothing else of it is left to reap.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  }
}

TEST_F(ReleasePreflight, an_executable_without_its_shared_library_cannot_start) {
  fs::copy_file(HALVEX_PREFLIGHT_PROBE, bundle_ / "halvex");
  auto missing = checkNow();
  ASSERT_FALSE(missing.ok());
  EXPECT_TRUE(missing.error().message.starts_with("the new version cannot start on this system: "))
      << missing.error().message;
  // The loader writes this to standard error and exits with a failure, so it comes back as the
  // reason. Just a fragment is compared, as the rest of the line depends on the library.
  EXPECT_NE(missing.error().message.find("error while loading shared libraries"), std::string::npos)
      << missing.error().message;
  // With the library beside it, where it looks ($ORIGIN), it starts.
  fs::copy_file(HALVEX_PREFLIGHT_PROBE_LIB, bundle_ / fs::path(HALVEX_PREFLIGHT_PROBE_LIB).filename());
  auto found = checkNow();
  EXPECT_TRUE(found.ok()) << found.error().message;
}

// A release that needs a function this system's library lacks fails the check, although `--version` never
// calls it: the executables are linked for immediate binding (-z now), which resolves every function at
// start. With lazy binding it would start, and fail only at the first call.
TEST_F(ReleasePreflight, an_executable_needing_a_function_its_library_lacks_cannot_start) {
  fs::copy_file(HALVEX_PREFLIGHT_PROBE, bundle_ / "halvex");
  const auto library = fs::path(HALVEX_PREFLIGHT_PROBE_LIB).filename();
  ASSERT_EQ(fs::path(HALVEX_PREFLIGHT_PROBE_OLDER_LIB).filename(), library);
  fs::copy_file(HALVEX_PREFLIGHT_PROBE_OLDER_LIB, bundle_ / library);
  auto older = checkNow();
  ASSERT_FALSE(older.ok());
  EXPECT_TRUE(older.error().message.starts_with("the new version cannot start on this system: "))
      << older.error().message;
  EXPECT_NE(older.error().message.find("undefined symbol"), std::string::npos) << older.error().message;
  fs::copy_file(HALVEX_PREFLIGHT_PROBE_LIB, bundle_ / library, fs::copy_options::overwrite_existing);
  auto current = checkNow();
  EXPECT_TRUE(current.ok()) << current.error().message;
}

TEST_F(ReleasePreflight, an_install_of_a_release_that_cannot_start_leaves_the_old_bundle_running) {
  const fs::path apps = dir_.path() / "apps";
  const fs::path bundle = apps / "Halvex";
  testing::makeBundle(bundle, "1.4.0");
  const auto original = testing::snapshotTree(bundle);
  testing::ArchiveBuilder broken;
  testing::addBundleEntries(broken, "Halvex", "2.0.0");
  broken.file("Halvex/halvex", "#!/bin/sh\necho 'version GLIBC_2.99 not found' >&2\nexit 1\n", 0755);
  const std::string archive = broken.finish();
  Update update;
  update.version = "2.0.0";
  update.bundlePath = bundle;
  PreviousVersion previous;
  auto installed = install(update, testing::bytesOf(archive), bundle / "halvex", previous);
  ASSERT_FALSE(installed.ok());
  EXPECT_EQ(previous.keeper, PreviousVersion::Keeper::None);
  EXPECT_EQ(installed.error().message,
            "the new version cannot start on this system: version GLIBC_2.99 not found");
  EXPECT_EQ(testing::snapshotTree(bundle), original);
  EXPECT_EQ(testing::listDirectory(apps), "Halvex");

  // The same install of a release that starts goes through.
  auto good = install(update, testing::bytesOf(testing::bundleArchive("Halvex", "2.0.0")), bundle / "halvex",
                      previous);
  ASSERT_TRUE(good.ok()) << good.error().message;
  EXPECT_EQ(testing::runBundle(bundle), "halvex 2.0.0");
  // The replaced version waits beside it, for the new one's first start.
  ASSERT_EQ(previous.keeper, PreviousVersion::Keeper::Self);
  EXPECT_EQ(testing::listDirectory(apps), "Halvex, " + previous.own.name);
  EXPECT_EQ(testing::snapshotTree(apps / previous.own.name / std::string(kKeptBundleName)), original);
}

}  // namespace
}  // namespace halvex::updater
