/*
 * Installs archives over a real bundle in a temporary directory and checks what then stands at the
 * bundle path and beside it. The fixture lays down a 1.4.0 bundle and takes a snapshot; a test
 * hands an archive to installBundle and compares the tree, the output of the bundle's executable
 * and the directory listing with the old or the new state. Failures come from the archive, from
 * rename calls injected through InstallOptions, or from the file system itself, with the step
 * callback changing conditions in mid-install. Tests that loop over cases share one bundle, so
 * each case has to end with 1.4.0 in place.
 */
#include "services/updater/install/install.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <vector>

#include "services/updater/errors.h"
#include "services/updater/install/install_directories.h"
#include "services/updater/testing/archives.h"
#include "services/updater/testing/fixtures.h"
#include "services/updater/testing/privileges.h"

namespace halvex::updater {
namespace {

namespace fs = std::filesystem;
using testing::ArchiveBuilder;

// An installed 1.4.0 bundle alone in its directory, and the checks every failed install must pass.
class Install : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::makeBundle(bundle_, "1.4.0");
    original_ = testing::snapshotTree(bundle_);
  }

  // The three checks catch different damage: a changed tree, a bundle that no longer runs, and a
  // staging or backup directory left beside it, which would show up in the listing.
  void expectOldBundleIntactAndAlone() {
    EXPECT_EQ(testing::snapshotTree(bundle_), original_);
    EXPECT_EQ(testing::runBundle(bundle_), "halvex 1.4.0");
    EXPECT_EQ(testing::listDirectory(apps_), bundle_.filename().string());
  }

  void expectNewBundleAlone() {
    EXPECT_EQ(testing::snapshotTree(bundle_), expectedNew());
    EXPECT_EQ(testing::runBundle(bundle_), "halvex 2.0.0");
    EXPECT_EQ(testing::listDirectory(apps_), bundle_.filename().string());
  }

  // Builds the expected 2.0.0 tree once, on first use, and outside `apps_` so that it does not
  // appear in the listings. The comparison holds only while makeBundle and bundleArchive describe
  // the same tree.
  std::map<std::string, std::string> expectedNew() {
    const fs::path reference = dir_.path() / "reference";
    if (!fs::exists(reference)) testing::makeBundle(reference, "2.0.0");
    return testing::snapshotTree(reference);
  }

  // Has to stay the first member: the paths below are initialised from it, in order of
  // declaration.
  testing::TempDir dir_;
  fs::path apps_ = dir_.path() / "apps";
  fs::path bundle_ = apps_ / "Halvex";
  std::string archive_ = testing::bundleArchive("Halvex", "2.0.0");
  std::map<std::string, std::string> original_;
};

TEST_F(Install, the_new_bundle_takes_the_bundle_path_and_nothing_is_left_beside_it) {
  auto installed = installBundle(bundle_, testing::bytesOf(archive_));
  ASSERT_TRUE(installed.ok()) << installed.error().message;
  expectNewBundleAlone();
}

TEST_F(Install, a_bundle_path_with_a_space_and_a_single_quote_is_replaced) {
  const fs::path quoted = apps_ / "Hal vex's App";
  testing::makeBundle(quoted, "1.4.0");
  auto installed = installBundle(quoted, testing::bytesOf(archive_));
  ASSERT_TRUE(installed.ok()) << installed.error().message;
  EXPECT_EQ(testing::runBundle(quoted), "halvex 2.0.0");
  // The fixture's own bundle is still there, so two names are expected; anything more would be a
  // leftover.
  EXPECT_EQ(testing::listDirectory(apps_), "Hal vex's App, Halvex");
}

TEST_F(Install, permission_bits_are_kept_exactly_set_id_bits_dropped_and_hard_links_share_the_file) {
  ArchiveBuilder archive;
  testing::addBundleEntries(archive, "Halvex", "2.0.0");
  // The set-id bits are the leading digit: 04755 should arrive as 0755 and 02775 as 0775, with the
  // other bits unchanged.
  archive.file("Halvex/setuid-tool", "x", 04755)
      .file("Halvex/setgid-dir-file", "x", 02775)
      .file("Halvex/group-writable", "x", 0664)
      .directory("Halvex/private", 0700)
      .file("Halvex/private/secret", "s", 0600)
      .hardlink("Halvex/private/second-name", "Halvex/private/secret")
      .file("Halvex/it's a file", "quoted", 0644);
  std::string bytes = archive.finish();
  ASSERT_TRUE(installBundle(bundle_, testing::bytesOf(bytes)).ok());

  auto modeOf = [&](const char* name) {
    struct stat info {};
    EXPECT_EQ(lstat((bundle_ / name).c_str(), &info), 0) << name;
    // The mask keeps the set-id and sticky bits, so a set-user-ID bit that survived would read
    // 04755 and fail the comparison with 0755.
    return info.st_mode & 07777;
  };
  EXPECT_EQ(modeOf("setuid-tool"), 0755u);
  EXPECT_EQ(modeOf("setgid-dir-file"), 0775u);
  // A common umask of 022 would turn 0664 into 0644, so this fails if the mode is only passed when
  // the file is created.
  EXPECT_EQ(modeOf("group-writable"), 0664u);
  EXPECT_EQ(modeOf("private"), 0700u);
  // The folder ends up without a write bit although a page lies in it, so for an ordinary user its
  // final mode can only be set after its contents are written.
  EXPECT_EQ(modeOf("resources"), 0555u);
  EXPECT_EQ(modeOf("resources/page.html"), 0444u);
  EXPECT_EQ(modeOf("."), 0755u);
  // Compares device and inode, so a second copy with the same contents would not pass.
  EXPECT_TRUE(fs::equivalent(bundle_ / "private/secret", bundle_ / "private/second-name"));
  EXPECT_EQ(testing::readFile(bundle_ / "it's a file"), "quoted");
}

TEST_F(Install, an_executable_outside_a_marked_bundle_is_refused_and_nothing_is_touched) {
  const fs::path unmarked = dir_.path() / "unmarked";
  fs::create_directories(unmarked);
  testing::writeFile(unmarked / "halvex", "#!/bin/sh\n");
  // None of the three holds the marker file. The first has an executable of the right name, which
  // shows that the name alone is not enough.
  for (const fs::path& refused : {unmarked, fs::path("/usr/bin"), fs::path("/")}) {
    auto installed = installBundle(refused, testing::bytesOf(archive_));
    ASSERT_FALSE(installed.ok()) << refused;
    EXPECT_EQ(installed.error().message, errors::kNoBundlePath) << refused;
  }
  EXPECT_EQ(testing::listDirectory(unmarked), "halvex");
  // This is the folder that holds `unmarked`, where working directories for it would have been
  // made.
  EXPECT_EQ(testing::listDirectory(dir_.path()), "apps, unmarked");
}

// Hostile or broken archives: each fails, writes nothing outside the bundle's directory, and leaves the
// installed bundle as it was.
TEST_F(Install, hostile_and_broken_archives_fail_and_leave_the_installed_bundle_alone) {
  // Seen from `apps_`, `Halvex/../../written-outside` leads to this same path: the first `..`
  // gives `apps_`, the second its parent. The absolute cases name it directly, so one existence
  // check serves them all.
  const std::string outside = (dir_.path() / "written-outside").string();
  struct Case {
    const char* name;
    std::function<void(ArchiveBuilder&)> add;  // entries after a complete 2.0.0 bundle
    std::string error;                         // empty: any error
  };
  const std::vector<Case> cases = {
      {"dot-dot path", [](ArchiveBuilder& a) { a.file("Halvex/../../written-outside", "x"); },
       "the update archive entry `Halvex/../../written-outside` leaves the bundle"},
      {"absolute path", [&](ArchiveBuilder& a) { a.file(outside, "x"); },
       "the update archive entry `" + outside + "` is an absolute path"},
      {"symlink out of the bundle",
       [](ArchiveBuilder& a) { a.symlink("Halvex/out", "../../written-outside"); },
       "the update archive entry `Halvex/out` links outside the bundle"},
      {"absolute symlink", [&](ArchiveBuilder& a) { a.symlink("Halvex/lib/abs", outside); },
       "the update archive entry `Halvex/lib/abs` links outside the bundle"},
      {"symlink climbing through another symlink",
       [](ArchiveBuilder& a) {
         // Read as text, `up/../../..` from `Halvex/a/b` ends at `Halvex` and looks harmless. But
         // `up` leads to `Halvex/lib`, so the first `..` gives `Halvex` and the next two climb
         // above it. The target has to be resolved through the links already in the archive.
         a.symlink("Halvex/a/b/up", "../../lib").symlink("Halvex/a/b/escape", "up/../../..");
       },
       "the update archive entry `Halvex/a/b/escape` links outside the bundle"},
      {"writing through a symlink",
       [](ArchiveBuilder& a) { a.symlink("Halvex/lnk", "lib").file("Halvex/lnk/planted", "x"); },
       "the update archive entry `Halvex/lnk/planted` would be written through a symbolic link"},
      {"hard link out of the bundle",
       [](ArchiveBuilder& a) { a.hardlink("Halvex/h", "Halvex/../../etc/passwd"); },
       "the update archive entry `Halvex/h` links outside the bundle"},
      {"hard link into another top directory", [](ArchiveBuilder& a) { a.hardlink("Halvex/h", "Other/x"); },
       "the update archive entry `Halvex/h` links outside the bundle"},
      {"hard link to a symlink",
       [](ArchiveBuilder& a) { a.hardlink("Halvex/resources/again", "Halvex/lib/libhalvex.so"); },
       "the update archive entry `Halvex/resources/again` links to something that is not a file of the "
       "bundle"},
      {"device node", [](ArchiveBuilder& a) { a.characterDevice("Halvex/null"); },
       "the update archive entry `Halvex/null` is a device file, FIFO or socket"},
      {"fifo", [](ArchiveBuilder& a) { a.fifo("Halvex/pipe"); },
       "the update archive entry `Halvex/pipe` is a device file, FIFO or socket"},
      {"second top directory", [](ArchiveBuilder& a) { a.file("Other/x", "x"); },
       "the update archive entry `Other/x` lies outside the bundle directory `Halvex`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArchiveBuilder archive;
    // The archive would install without the added entry, so a failure comes from that entry and
    // not from an incomplete bundle.
    testing::addBundleEntries(archive, "Halvex", "2.0.0");
    c.add(archive);
    std::string bytes = archive.finish();
    auto installed = installBundle(bundle_, testing::bytesOf(bytes));
    ASSERT_FALSE(installed.ok());
    EXPECT_EQ(installed.error().message, c.error);
    expectOldBundleIntactAndAlone();
    EXPECT_FALSE(fs::exists(outside));
    // `Halvex/lnk` points to `lib`, so a write that followed the link would have put the file
    // here.
    EXPECT_FALSE(fs::exists(bundle_ / "lib/planted"));
  }

  std::string truncated = archive_.substr(0, archive_.size() / 2);
  // Has the bundle directory and a runnable executable, and lacks only the marker.
  ArchiveBuilder unmarked;
  unmarked.directory("Halvex/").file("Halvex/halvex", "#!/bin/sh\necho unmarked\n", 0755);
  ArchiveBuilder topLevelFile;
  topLevelFile.file("README", "x");
  const std::vector<std::pair<std::string, std::string>> broken = {
      {"not an archive at all", ""},
      {truncated, ""},
      {unmarked.finish(),
       "the update archive does not hold a bundle (no .halvex-bundle beside its executable)"},
      {topLevelFile.finish(), "the update archive entry `README` is a file in place of the bundle directory"},
      {ArchiveBuilder().finish(), "the update archive is empty"},
  };
  for (const auto& [bytes, error] : broken) {
    SCOPED_TRACE("broken archive of " + std::to_string(bytes.size()) + " bytes, expecting " + error);
    auto installed = installBundle(bundle_, testing::bytesOf(bytes));
    ASSERT_FALSE(installed.ok());
    // Where no text is given the wording is left open, but the install still has to fail with some
    // message.
    if (!error.empty()) {
      EXPECT_EQ(installed.error().message, error);
    }
    EXPECT_FALSE(installed.error().message.empty());
    expectOldBundleIntactAndAlone();
  }
}

// Fails chosen rename calls with a chosen errno and performs the others for real.
class FailingRenames final : public RenameOps {
 public:
  // The list is one sequence shared by both calls, in the order the install makes them. An entry
  // of 0, or a position past the end, lets the real call through.
  explicit FailingRenames(std::vector<int> failures) : failures_(std::move(failures)) {}
  int exchange(int fromDirFd, const char* from, int toDirFd, const char* to) override {
    // The error number is the return value itself, not left in `errno`, and an injected failure
    // leaves the file system untouched.
    if (int injected = next()) return injected;
    return systemRenameOps().exchange(fromDirFd, from, toDirFd, to);
  }
  int rename(int fromDirFd, const char* from, int toDirFd, const char* to) override {
    if (int injected = next()) return injected;
    return systemRenameOps().rename(fromDirFd, from, toDirFd, to);
  }
  std::size_t calls() const { return call_; }

 private:
  // Counts calls past the end of the list as well, so that calls() gives the true total. With
  // {EINVAL} the first call fails, and the second and third return 0 and still raise the count to
  // 3.
  int next() { return call_ < failures_.size() ? failures_[call_++] : (++call_, 0); }
  std::vector<int> failures_;
  std::size_t call_ = 0;
};

TEST_F(Install, a_refused_exchange_fails_and_an_unsupported_one_falls_back_to_two_renames_with_rollback) {
  struct Case {
    const char* name;
    std::vector<int> failures;  // per rename call in order: exchange, old aside, new in, old back
    std::size_t calls;
    const char* error;  // nullptr: success
  };
  // EINVAL leads to the two renames, EXDEV ends the install after one call. In the last case the
  // exchange fails, the old bundle moves aside for real, moving the new one in fails with EIO, and
  // a fourth call, past the list's end, puts the old one back.
  const Case cases[] = {
      {"exchange across file systems", {EXDEV}, 1, "Invalid cross-device link"},
      {"exchange unsupported, renames work", {EINVAL}, 3, nullptr},
      {"exchange unsupported, old bundle cannot move", {EINVAL, EXDEV}, 2, "Invalid cross-device link"},
      {"exchange unsupported, new bundle cannot move in", {EINVAL, 0, EIO}, 4, "Input/output error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FailingRenames renames(c.failures);
    InstallOptions options;
    options.renameOps = &renames;
    auto installed = installBundle(bundle_, testing::bytesOf(archive_), options);
    // The count shows which path was taken, which the error text alone does not: both EXDEV cases
    // give the same message, after one call and after two.
    EXPECT_EQ(renames.calls(), c.calls);
    if (c.error == nullptr) {
      ASSERT_TRUE(installed.ok()) << installed.error().message;
      expectNewBundleAlone();
      fs::remove_all(bundle_);
      // The next case starts from 1.4.0 and compares with `original_`, so the old version has to
      // stand here again.
      testing::makeBundle(bundle_, "1.4.0");
    } else {
      ASSERT_FALSE(installed.ok());
      EXPECT_EQ(installed.error().message, c.error);
      expectOldBundleIntactAndAlone();
    }
  }
}

TEST_F(Install, when_the_rollback_fails_too_the_old_bundle_is_kept_in_the_backup_and_said_where) {
  // Exchange unsupported, old bundle moved aside for real, new one refused, and the move back
  // refused as well.
  FailingRenames renames({EINVAL, 0, EIO, EIO});
  InstallOptions options;
  options.renameOps = &renames;
  auto installed = installBundle(bundle_, testing::bytesOf(archive_), options);
  ASSERT_FALSE(installed.ok());

  ASSERT_FALSE(fs::exists(bundle_));
  std::vector<fs::path> beside;
  for (const auto& entry : fs::directory_iterator(apps_)) beside.push_back(entry.path());
  // One entry means that the staging directory is gone with the new bundle in it, while the
  // backup, which holds the only installed copy, was spared.
  ASSERT_EQ(beside.size(), 1u) << testing::listDirectory(apps_);
  EXPECT_TRUE(isInstallDirectoryName(beside[0].filename().string()));
  EXPECT_TRUE(beside[0].filename().string().starts_with(kBackupPrefix));
  const fs::path kept = beside[0] / kBackedUpBundleName;
  EXPECT_EQ(installed.error().message,
            "Input/output error; the installed version was kept at " + kept.string());
  EXPECT_EQ(testing::snapshotTree(kept), original_);

  // With no bundle at the bundle path there is nothing to clean for: the only copy stays.
  removeInstallLeftoversBeside(bundle_);
  EXPECT_EQ(testing::snapshotTree(kept), original_);
}

TEST_F(Install, a_swap_refused_for_permission_goes_to_the_privileged_step_once_nothing_is_left_beside) {
  struct Case {
    const char* name;
    std::vector<int> failures;
  };
  // Only the first call is refused. Had the install gone on to the two renames, they would have
  // worked and the install would have succeeded, so the expected failure also shows that a
  // permission error does not take that path.
  for (const Case& c : {Case{"EACCES", {EACCES}}, Case{"EPERM", {EPERM}}}) {
    SCOPED_TRACE(c.name);
    FailingRenames renames(c.failures);
    std::string besideDuringPrivilegedStep;
    InstallOptions options;
    options.renameOps = &renames;
    options.privileged = [&]() -> Result<void> {
      // Listed inside the callback, because a listing after the install could not tell whether the
      // directories went before the privileged step or after it.
      besideDuringPrivilegedStep = testing::listDirectory(apps_);
      return fail(std::string(errors::kMoveFailed));
    };
    auto installed = installBundle(bundle_, testing::bytesOf(archive_), options);
    ASSERT_FALSE(installed.ok());
    // The callback's own error is what the caller gets, in place of the system's text for the
    // errno.
    EXPECT_EQ(installed.error().message, "Failed to move the new app into place");
    EXPECT_EQ(besideDuringPrivilegedStep, "Halvex");
    expectOldBundleIntactAndAlone();
  }
}

// The same refusals from the real file system (see the platform notes for how root is made to fail).
TEST_F(Install, the_file_system_refusing_the_swap_with_eacces_leaves_the_old_bundle_intact) {
  // Root passes permission checks through capabilities. The test needs root's rights to begin with
  // and gives them up midway, so that the modes count from then on.
  if (geteuid() != 0) {
    HALVEX_CANNOT_RUN_HERE("needs root to drop capabilities from");
  }
  fs::permissions(bundle_, fs::perms(0555));  // moving a directory to another parent rewrites its ".."
  Result<void> installed;
  // Linux keeps capabilities per thread, so dropping them on a separate thread leaves the test's
  // own thread able to check and clean up.
  testing::runOnThread(
      [&] {
        InstallOptions options;
        options.onStep = [](InstallStep step) {
          // Dropped only after the extraction, so that the working directories and the new tree
          // are made with full rights and the swap is the first step to be refused.
          if (step == InstallStep::Extracted) testing::dropFileCapabilities();
        };
        installed = installBundle(bundle_, testing::bytesOf(archive_), options);
      },
      false);
  ASSERT_FALSE(installed.ok());
  // No privileged step is set here, so the system's own text comes through.
  EXPECT_EQ(installed.error().message, "Permission denied");
  expectOldBundleIntactAndAlone();
}

TEST_F(Install, a_directory_we_may_not_write_refuses_the_staging_directory_and_nothing_is_made) {
  if (geteuid() != 0) {
    HALVEX_CANNOT_RUN_HERE("needs root to drop capabilities from");
  }
  // Without write permission on this folder no staging directory can be made, so the install is
  // stopped before the extraction, unlike in the test above.
  fs::permissions(apps_, fs::perms(0555));
  Result<void> installed;
  bool privilegedAsked = false;
  testing::runOnThread(
      [&] {
        InstallOptions options;
        options.privileged = [&]() -> Result<void> {
          privilegedAsked = true;
          return fail(std::string(errors::kMoveFailed));
        };
        installed = installBundle(bundle_, testing::bytesOf(archive_), options);
      },
      true);
  // Restored before the checks, since a failed ASSERT returns at once and would leave the folder
  // read-only.
  fs::permissions(apps_, fs::perms(0755));
  ASSERT_FALSE(installed.ok());
  EXPECT_TRUE(privilegedAsked);
  EXPECT_EQ(installed.error().message, "Failed to move the new app into place");
  expectOldBundleIntactAndAlone();
}

TEST_F(Install, the_file_system_refusing_with_eperm_leaves_the_old_bundle_intact) {
  const fs::path probe = dir_.path() / "immutable-probe";
  fs::create_directories(probe);
  // Whether the attribute can be set depends on the file system and on privileges, so it is tried
  // on a spare directory first. It is cleared again below, as an immutable directory could not be
  // deleted with the rest.
  if (!testing::setImmutable(probe, true)) {
    HALVEX_CANNOT_RUN_HERE("the immutable attribute cannot be set here");
  }
  testing::setImmutable(probe, false);

  // An immutable bundle cannot be moved: the swap fails.
  InstallOptions options;
  options.onStep = [&](InstallStep step) {
    if (step == InstallStep::Extracted) {
      // Set only once the extraction is done, so the swap is what fails. An ASSERT in a lambda
      // leaves only the lambda: the install would go on, and the checks below would then report
      // it.
      ASSERT_TRUE(testing::setImmutable(bundle_, true));
    }
  };
  auto swapRefused = installBundle(bundle_, testing::bytesOf(archive_), options);
  // Cleared before any check can return early; otherwise the temporary directory could not be
  // removed.
  testing::setImmutable(bundle_, false);
  ASSERT_FALSE(swapRefused.ok());
  EXPECT_EQ(swapRefused.error().message, "Operation not permitted");
  expectOldBundleIntactAndAlone();

  // An immutable directory takes no staging directory.
  ASSERT_TRUE(testing::setImmutable(apps_, true));
  // The attribute now sits on the parent, so creating an entry in it fails and the install ends
  // before anything is extracted.
  auto creationRefused = installBundle(bundle_, testing::bytesOf(archive_));
  testing::setImmutable(apps_, false);
  ASSERT_FALSE(creationRefused.ok());
  EXPECT_EQ(creationRefused.error().message, "Operation not permitted");
  expectOldBundleIntactAndAlone();
}

TEST_F(Install, a_bundle_on_another_file_system_than_the_temporary_directory_is_installed_there) {
  // Staging beside the bundle is what keeps every move a rename within one file system; /dev/shm is a
  // tmpfs, apart from the temporary directory the fixture uses.
  struct stat shm {};
  struct stat temporary {};
  // Different device numbers mean different file systems. With equal ones the test would prove
  // nothing.
  if (stat("/dev/shm", &shm) != 0 || stat(dir_.path().c_str(), &temporary) != 0 ||
      shm.st_dev == temporary.st_dev) {
    HALVEX_CANNOT_RUN_HERE("no separate /dev/shm file system here");
  }
  // The process id keeps simultaneous runs apart, since this directory lies outside the fixture's
  // temporary one and has to be removed by hand.
  const fs::path apps = fs::path("/dev/shm") / ("halvex-install-test-" + std::to_string(getpid()));
  const fs::path bundle = apps / "Halvex";
  testing::makeBundle(bundle, "1.4.0");
  auto installed = installBundle(bundle, testing::bytesOf(archive_));
  // Results are collected first and checked only after the removal, so that a failed check leaves
  // nothing behind in /dev/shm.
  std::string listing = testing::listDirectory(apps);
  std::string version = testing::runBundle(bundle);
  // The installed `resources` folder has mode 0555, and an ordinary user cannot delete files from
  // a folder without write permission.
  fs::permissions(bundle / "resources", fs::perms(0755));
  fs::remove_all(apps);
  ASSERT_TRUE(installed.ok()) << installed.error().message;
  EXPECT_EQ(version, "halvex 2.0.0");
  EXPECT_EQ(listing, "Halvex");
}

}  // namespace
}  // namespace halvex::updater
