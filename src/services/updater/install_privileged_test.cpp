// The privileged install through pkexec, with stub pkexec programs first on PATH: one that refuses, one
// that runs its arguments (the test runs as root, so that is what an accepted prompt amounts to). The
// helper is the test build of the real one, which takes its release key from the environment.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "services/updater/install.h"
#include "services/updater/privileged_install.h"
#include "services/updater/testing/archives.h"
#include "services/updater/testing/fixtures.h"
#include "services/updater/testing/privileges.h"

namespace halvex::updater {
namespace {

namespace fs = std::filesystem;

// Each test runs a real install against a temporary tree. SetUp lays out the helper, the two stub
// pkexec programs and a signed 2.0.0 archive; the test makes an old bundle under apps_;
// installWith runs the install with one pkexec directory on PATH. The checks then look at the tree
// itself: which version the bundle runs as, and what else is left beside it.
class PrivilegedInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "the privileged path is tested as root, with capabilities dropped";
    fs::create_directories(bin_);
    fs::create_directories(stubs_ / "refusing");
    fs::create_directories(stubs_ / "accepting");
    // The helper has to sit beside the application's executable, which installWith gives as bin_ /
    // "halvex", so it is copied into bin_ under the name the install looks for.
    fs::copy_file(HALVEX_BUNDLE_SWAP_FOR_TESTS, bin_ / kBundleSwapHelperName);
    // Logs one argument per line, since printf repeats its format for each of them, and exits
    // without running the command it was given.
    testing::writeFile(stubs_ / "refusing/pkexec",
                       "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + argumentsLog_.string() + "'\nexit 126\n");
    // exec replaces the shell, so the command inherits standard input, which carries the archive,
    // and its exit status becomes that of pkexec.
    testing::writeFile(stubs_ / "accepting/pkexec", "#!/bin/sh\nexec \"$@\"\n");
    fs::permissions(stubs_ / "refusing/pkexec", fs::perms(0755));
    fs::permissions(stubs_ / "accepting/pkexec", fs::perms(0755));

    testing::writeFile(archiveFile_, archive_);
    update_.version = "2.0.0";
    // Signs the file written just above, so that write has to come first. The signed text names
    // version 2.0.0, the same as update_.version.
    update_.signature = keys_.sign(archiveFile_, "timestamp:1700000000\tversion:2.0.0");
    savedPath_ = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    // Set before any install starts, because the helper reads its key from the environment it
    // inherits.
    setenv("HALVEX_TEST_UPDATER_PUBKEY", keys_.pubkeyBase64().c_str(), 1);
  }

  void TearDown() override {
    setenv("PATH", savedPath_.c_str(), 1);
    unsetenv("HALVEX_TEST_UPDATER_PUBKEY");
  }

  // Installs over the bundle at `bundle`, whose directory we may not write once the install thread has
  // dropped its capabilities, with the given pkexec directory first on PATH.
  Result<void> installWith(const fs::path& bundle, const std::string& pkexecDirectory,
                           const std::string& archive) {
    // Root with its capabilities would write here regardless of the mode; 0555 only stops a thread
    // that has dropped them.
    fs::permissions(bundle.parent_path(), fs::perms(0555));
    setenv("PATH", (pkexecDirectory + ":/usr/bin:/bin").c_str(), 1);
    update_.bundlePath = bundle;
    Result<void> installed;
    // Linux keeps capabilities per thread, so dropping them on a separate thread leaves the test's
    // own thread able to restore the mode and inspect the result. The signature stays the one made
    // in SetUp, whatever archive is passed.
    testing::runOnThread([&] { installed = install(update_, testing::bytesOf(archive), bin_ / "halvex"); },
                         true);
    fs::permissions(bundle.parent_path(), fs::perms(0755));
    return installed;
  }

  // Declared first because members are initialised in declaration order and the paths and keys
  // below are built from dir_.path(). It is also destroyed last.
  testing::TempDir dir_;
  fs::path bin_ = dir_.path() / "bin";
  fs::path stubs_ = dir_.path() / "stubs";
  fs::path argumentsLog_ = dir_.path() / "pkexec-arguments";
  fs::path apps_ = dir_.path() / "apps";
  fs::path archiveFile_ = dir_.path() / "release.tar.gz";
  std::string archive_ = testing::bundleArchive("Halvex", "2.0.0");
  testing::MinisignKeys keys_{dir_.path()};
  Update update_;
  std::string savedPath_;
};

TEST_F(PrivilegedInstall, a_refused_authentication_fails_and_leaves_the_old_bundle_alone) {
  const fs::path bundle = apps_ / "Halvex";
  testing::makeBundle(bundle, "1.4.0");
  auto installed = installWith(bundle, (stubs_ / "refusing").string(), archive_);
  ASSERT_FALSE(installed.ok());
  EXPECT_EQ(installed.error().message, "Failed to move the new app into place");
  EXPECT_EQ(testing::runBundle(bundle), "halvex 1.4.0");
  // The listing holds the bundle alone, so no staging or backup directory was left beside it.
  EXPECT_EQ(testing::listDirectory(apps_), "Halvex");
  // An argument vector, no shell: each path arrives as one argument, exactly as given.
  EXPECT_EQ(testing::readFile(argumentsLog_), (bin_ / kBundleSwapHelperName).string() + "\n" +
                                                  bundle.string() + "\n2.0.0\n" + update_.signature + "\n");
}

TEST_F(PrivilegedInstall, without_pkexec_on_the_path_the_install_fails_the_same_way) {
  const fs::path bundle = apps_ / "Halvex";
  testing::makeBundle(bundle, "1.4.0");
  auto installed = installWith(bundle, (dir_.path() / "nowhere").string(), archive_);
  ASSERT_FALSE(installed.ok());
  EXPECT_EQ(installed.error().message, "Failed to move the new app into place");
  EXPECT_EQ(testing::runBundle(bundle), "halvex 1.4.0");
  EXPECT_EQ(testing::listDirectory(apps_), "Halvex");
}

TEST_F(PrivilegedInstall, an_accepted_authentication_installs_with_the_old_bundles_owner) {
  // The space and the apostrophe would split or break the path if a shell ever parsed it.
  const fs::path bundle = apps_ / "Hal vex's App";
  testing::makeBundle(bundle, "1.4.0");
  ASSERT_EQ(lchown(bundle.c_str(), 65534, 65534), 0);
  // The iterator yields what is inside the bundle but not the bundle directory, hence the separate
  // lchown above. lchown changes a symbolic link itself, not its target.
  for (const auto& entry : fs::recursive_directory_iterator(bundle))
    ASSERT_EQ(lchown(entry.path().c_str(), 65534, 65534), 0) << entry.path();
  auto installed = installWith(bundle, (stubs_ / "accepting").string(), archive_);
  ASSERT_TRUE(installed.ok()) << installed.error().message;
  EXPECT_EQ(testing::runBundle(bundle), "halvex 2.0.0");
  EXPECT_EQ(testing::listDirectory(apps_), "Hal vex's App");
  // The empty name stands for the bundle directory itself; the others sample the top level and two
  // subdirectories.
  for (const char* name : {"", "halvex", "lib/libhalvex.so", "resources/page.html"}) {
    struct stat info {};
    ASSERT_EQ(lstat((bundle / name).c_str(), &info), 0) << name;
    EXPECT_EQ(info.st_uid, 65534u) << name;
    EXPECT_EQ(info.st_gid, 65534u) << name;
  }
}

TEST_F(PrivilegedInstall, the_helper_refuses_an_archive_that_does_not_match_its_signature) {
  const fs::path bundle = apps_ / "Halvex";
  testing::makeBundle(bundle, "1.4.0");
  // A different archive, built as 6.6.6, while update_.signature covers the 2.0.0 one. The
  // accepting stub is used so that a refused prompt cannot be what stops the install.
  std::string tampered = testing::bundleArchive("Halvex", "6.6.6");
  auto installed = installWith(bundle, (stubs_ / "accepting").string(), tampered);
  ASSERT_FALSE(installed.ok());
  EXPECT_EQ(installed.error().message, "Failed to move the new app into place");
  EXPECT_EQ(testing::runBundle(bundle), "halvex 1.4.0");
  EXPECT_EQ(testing::listDirectory(apps_), "Halvex");
}

TEST(FindOnPath, takes_the_first_executable_file_in_an_absolute_directory) {
  testing::TempDir dir;
  for (const char* sub : {"a", "b", "c"}) fs::create_directories(dir.path() / sub);
  testing::writeFile(dir.path() / "a/tool", "not executable");
  testing::writeFile(dir.path() / "b/tool", "#!/bin/sh\n");
  fs::permissions(dir.path() / "b/tool", fs::perms(0755));
  // A directory normally has execute bits too, so checking permission alone would accept c/tool.
  fs::create_directories(dir.path() / "c/tool");
  const std::string a = (dir.path() / "a").string();
  const std::string b = (dir.path() / "b").string();
  const std::string c = (dir.path() / "c").string();
  // Passes over the directory in c, the file without execute permission in a and the empty entry,
  // which PATH syntax reads as the current directory, before it reaches b.
  EXPECT_EQ(findOnPath("tool", c + ":" + a + "::" + b), dir.path() / "b/tool");
  EXPECT_EQ(findOnPath("tool", c + ":" + a), std::nullopt);
  // A relative entry would let the current directory supply the program.
  const fs::path previous = fs::current_path();
  // From here both "b" and "./b" do lead to an executable tool, so nullopt shows that the entries
  // were skipped rather than not found.
  fs::current_path(dir.path());
  EXPECT_EQ(findOnPath("tool", "b:./b"), std::nullopt);
  // The working directory belongs to the whole process, so it is put back for later tests and
  // before the temporary directory goes away.
  fs::current_path(previous);
}

}  // namespace
}  // namespace halvex::updater
