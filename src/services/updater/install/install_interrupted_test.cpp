// An install killed at any point leaves the bundle path holding a complete bundle, and what it left beside
// the bundle is recognised and removed by the next start.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "base/unique_fd.h"
#include "services/updater/install/install.h"
#include "services/updater/install/install_directories.h"
#include "services/updater/testing/archives.h"
#include "services/updater/testing/fixtures.h"

namespace halvex::updater {
namespace {

namespace fs = std::filesystem;

// Runs an install in a child process that kills itself with SIGKILL when it reaches `killAt` for the
// `occurrence`-th time. True when the child died that way.
bool installKilledAt(const fs::path& bundle, const std::string& archive, InstallStep killAt, int occurrence) {
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    // Counts only the calls for `killAt`, since `&&` skips the increment for other steps. With
    // EntryExtracted and 4, the first three entries raise it to 3 and the fourth kills the child.
    // SIGKILL cannot be caught, so no destructor tidies up.
    int reached = 0;
    InstallOptions options;
    options.onStep = [&](InstallStep step) {
      if (step == killAt && ++reached == occurrence) kill(getpid(), SIGKILL);
    };
    (void)installBundle(bundle, testing::bytesOf(archive), options);
    // Reached only when the step never came up often enough. The child then exits normally and the
    // parent reports false. `_exit` keeps it from running the test process's exit handlers a
    // second time.
    _exit(0);
  }
  int status = 0;
  // Waiting also guarantees that the kernel has closed the child's descriptors and dropped its
  // locks before the caller looks at the directories.
  waitpid(child, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

std::size_t countInstallDirectories(const fs::path& directory) {
  std::size_t count = 0;
  for (const auto& entry : fs::directory_iterator(directory))
    if (isInstallDirectoryName(entry.path().filename().string())) ++count;
  return count;
}

TEST(InstallInterrupted, a_killed_install_leaves_a_complete_bundle_and_leftovers_the_next_start_removes) {
  struct Case {
    const char* name;
    InstallStep step;
    int occurrence;
    const char* versionAfter;
  };
  // Up to the swap the old version must still run; from the swap on, the new one.
  const Case cases[] = {
      {"after making its directories", InstallStep::DirectoriesCreated, 1, "halvex 1.4.0"},
      {"in the middle of the extraction", InstallStep::EntryExtracted, 4, "halvex 1.4.0"},
      {"before the swap", InstallStep::Extracted, 1, "halvex 1.4.0"},
      {"right after the swap", InstallStep::Swapped, 1, "halvex 2.0.0"},
  };
  const std::string archive = testing::bundleArchive("Halvex", "2.0.0");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh directory for each case, so that one case's leftovers cannot count towards the next
    // one's two.
    testing::TempDir dir;
    const fs::path bundle = dir.path() / "apps" / "Halvex";
    testing::makeBundle(bundle, "1.4.0");

    ASSERT_TRUE(installKilledAt(bundle, archive, c.step, c.occurrence));
    EXPECT_EQ(testing::runBundle(bundle), c.versionAfter);
    // Two on either side of the swap: the kill must leave both directories behind, or the clean-up
    // below would have nothing to prove.
    EXPECT_EQ(countInstallDirectories(bundle.parent_path()), 2u)
        << testing::listDirectory(bundle.parent_path());

    removeInstallLeftoversBeside(bundle);
    EXPECT_EQ(testing::listDirectory(bundle.parent_path()), "Halvex");
    EXPECT_EQ(testing::runBundle(bundle), c.versionAfter);
  }
}

TEST(InstallInterrupted, the_clean_up_spares_a_running_install_and_what_is_not_ours) {
  testing::TempDir dir;
  const fs::path apps = dir.path() / "apps";
  const fs::path bundle = apps / "Halvex";
  testing::makeBundle(bundle, "1.4.0");
  base::UniqueFd appsFd(open(apps.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));

  int errnum = 0;
  // Kept alive to the end of the test, because the lock goes with its descriptor. An flock belongs
  // to the open file description, so it also holds against a second open in this same process.
  InstallDirectory running = InstallDirectory::create(appsFd.get(), kStagingPrefix, errnum);  // locked
  ASSERT_TRUE(running.valid()) << errnum;
  // The suffix must be exactly 6 letters or digits: AbC12 has 5, AbC1234 has 7, and _bC123 has 6
  // but one is an underscore. Only XyZ789 fits, so it alone may go.
  for (const char* name : {"bridge_updated_appAbC12", "bridge_updated_appAbC1234", "bridge_current_app_bC123",
                           "bridge_current_appXyZ789"}) {
    fs::create_directory(apps / name);
  }
  // A leftover-looking file, and a directory of another user.
  testing::writeFile(apps / "bridge_current_appFile01", "x");
  fs::create_directory(apps / "bridge_current_appOther1");
  // Giving a directory away needs root. Without it the directory stays ours with a fitting name,
  // so the check on it below is skipped.
  const bool foreignOwner =
      geteuid() == 0 && chown((apps / "bridge_current_appOther1").c_str(), 65534, 65534) == 0;

  removeInstallLeftoversBeside(bundle);
  EXPECT_TRUE(fs::exists(apps / running.name()));
  EXPECT_FALSE(fs::exists(apps / "bridge_current_appXyZ789"));
  EXPECT_TRUE(fs::exists(apps / "bridge_updated_appAbC12"));
  EXPECT_TRUE(fs::exists(apps / "bridge_updated_appAbC1234"));
  EXPECT_TRUE(fs::exists(apps / "bridge_current_app_bC123"));
  EXPECT_TRUE(fs::exists(apps / "bridge_current_appFile01"));
  if (foreignOwner) {
    EXPECT_TRUE(fs::exists(apps / "bridge_current_appOther1"));
  }
  EXPECT_EQ(testing::runBundle(bundle), "halvex 1.4.0");

  // Beside a directory that is not a bundle, nothing is cleaned at all.
  fs::remove(bundle / ".halvex-bundle");
  // The same name that the first clean-up removed, so only the file taken out of the bundle can
  // explain why it survives now.
  fs::create_directory(apps / "bridge_current_appXyZ789");
  removeInstallLeftoversBeside(bundle);
  EXPECT_TRUE(fs::exists(apps / "bridge_current_appXyZ789"));
}

}  // namespace
}  // namespace halvex::updater
