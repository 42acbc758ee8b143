// The privileged install through pkexec, with stand-ins for pkexec: one that refuses, one that runs its
// arguments as root with the variable pkexec sets (the test runs as root, so that is what an accepted prompt
// amounts to). The helper is the test build of the real one, which takes its release key from the
// environment; the bundle lies where only root may write, as the helper requires.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "halvex/build_settings.h"
#include "services/updater/install/install.h"
#include "services/updater/install/privileged_install.h"
#include "services/updater/testing/archives.h"
#include "services/updater/testing/fixtures.h"
#include "services/updater/testing/privileges.h"

namespace halvex::updater {
namespace {

namespace fs = std::filesystem;

class PkexecInstall : public ::testing::Test {
 public:  // the cases' set-up functions reach the fixture's paths
  void SetUp() override {
    HALVEX_REQUIRE_ROOT_CASES();
    base_ = std::make_unique<testing::TempDir>(testing::kRootOnlyBase);
    apps_ = base_->path() / "apps";
    bundle_ = apps_ / "Halvex";
    fs::create_directories(apps_);
    testing::makeBundle(bundle_, settings::kVersion);
    fs::copy_file(HALVEX_BUNDLE_SWAP_FOR_TESTS, bundle_ / kBundleSwapHelperName);
    original_ = testing::snapshotTree(bundle_);

    fs::create_directories(stubs_);
    testing::writeFile(stubs_ / "refusing",
                       "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + argumentsLog_.string() + "'\nexit 126\n");
    testing::writeFile(stubs_ / "accepting", "#!/bin/sh\nPKEXEC_UID=65534 exec \"$@\"\n");
    fs::permissions(stubs_ / "refusing", fs::perms(0755));
    fs::permissions(stubs_ / "accepting", fs::perms(0755));

    testing::writeFile(archiveFile_, archive_);
    signature_ = keys_.sign(archiveFile_, "timestamp:1700000000\tversion:2.0.0");
    setenv("HALVEX_TEST_UPDATER_PUBKEY", keys_.pubkeyBase64().c_str(), 1);
  }

  void TearDown() override { unsetenv("HALVEX_TEST_UPDATER_PUBKEY"); }

  // Installs over the bundle, whose folder we may not write once the install thread has dropped its
  // capabilities, with `pkexec` standing in for the system's.
  Result<void> installWith(const fs::path& pkexec, const std::string& archive) {
    fs::permissions(apps_, fs::perms(0555));
    Result<void> installed;
    testing::runOnThread(
        [&] {
          InstallOptions options;
          options.privileged = [&] {
            return installWithPkexec({.helper = bundle_ / kBundleSwapHelperName,
                                      .version = "2.0.0",
                                      .signature = signature_,
                                      .archive = testing::bytesOf(archive),
                                      .pkexec = pkexec});
          };
          installed = installBundle(bundle_, testing::bytesOf(archive), options);
        },
        true);
    fs::permissions(apps_, fs::perms(0755));
    return installed;
  }

  void expectOldBundleIntactAndAlone() const {
    EXPECT_TRUE(testing::snapshotTree(bundle_) == original_) << "the bundle changed";
    EXPECT_EQ(testing::listDirectory(apps_), "Halvex");
  }

  testing::TempDir dir_;
  std::unique_ptr<testing::TempDir> base_;
  fs::path apps_;
  fs::path bundle_;
  std::map<std::string, std::string> original_;
  fs::path stubs_ = dir_.path() / "stubs";
  fs::path argumentsLog_ = dir_.path() / "pkexec-arguments";
  fs::path archiveFile_ = dir_.path() / "release.tar.gz";
  std::string archive_ = testing::bundleArchive("Halvex", "2.0.0");
  testing::MinisignKeys keys_{dir_.path()};
  std::string signature_;
};

TEST_F(PkexecInstall, a_refused_authentication_fails_and_leaves_the_old_bundle_alone) {
  auto installed = installWith(stubs_ / "refusing", archive_);
  ASSERT_FALSE(installed.ok());
  EXPECT_EQ(installed.error().message, "Failed to move the new app into place");
  expectOldBundleIntactAndAlone();
  // An argument vector, no shell, and no bundle path: the helper installs only into its own bundle.
  EXPECT_EQ(testing::readFile(argumentsLog_),
            (bundle_ / kBundleSwapHelperName).string() + "\n2.0.0\n" + signature_ + "\n");
}

TEST_F(PkexecInstall, a_helper_that_others_could_have_changed_is_never_started) {
  struct Case {
    const char* name;
    std::function<void(PkexecInstall&)> change;
  };
  const fs::path helper = bundle_ / kBundleSwapHelperName;
  const Case cases[] = {
      {"the helper writable by its group", [&](auto&) { fs::permissions(helper, fs::perms(0775)); }},
      {"the helper writable by others", [&](auto&) { fs::permissions(helper, fs::perms(0757)); }},
      {"the helper owned by another user", [&](auto&) { ASSERT_EQ(chown(helper.c_str(), 65534, 0), 0); }},
      {"its folder writable by its group", [&](auto& t) { fs::permissions(t.bundle_, fs::perms(0775)); }},
      {"its folder owned by another user",
       [&](auto& t) { ASSERT_EQ(chown(t.bundle_.c_str(), 65534, 0), 0); }},
      {"no helper", [&](auto&) { fs::remove(helper); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change(*this);
    original_ = testing::snapshotTree(bundle_);
    auto installed = installWith(stubs_ / "refusing", archive_);
    ASSERT_FALSE(installed.ok());
    EXPECT_EQ(installed.error().message, "Failed to move the new app into place");
    EXPECT_FALSE(fs::exists(argumentsLog_)) << "pkexec was called";
    expectOldBundleIntactAndAlone();
    // Back to a helper only root may change.
    fs::remove(helper);
    fs::copy_file(HALVEX_BUNDLE_SWAP_FOR_TESTS, helper);
    fs::permissions(helper, fs::perms(0755));
    ASSERT_EQ(chown(bundle_.c_str(), 0, 0), 0);
    fs::permissions(bundle_, fs::perms(0755));
  }
}

TEST_F(PkexecInstall, without_the_systems_pkexec_the_install_fails_the_same_way) {
  auto installed = installWith(dir_.path() / "nowhere" / "pkexec", archive_);
  ASSERT_FALSE(installed.ok());
  EXPECT_EQ(installed.error().message, "Failed to move the new app into place");
  expectOldBundleIntactAndAlone();
}

TEST_F(PkexecInstall, an_accepted_authentication_installs_a_tree_owned_by_root) {
  // The old bundle's files are another user's (all but the helper, which the app starts only when root's):
  // the new tree is root's all the same.
  for (const auto& entry : fs::recursive_directory_iterator(bundle_)) {
    if (entry.path().filename() != kBundleSwapHelperName) {
      ASSERT_EQ(lchown(entry.path().c_str(), 65534, 65534), 0) << entry.path();
    }
  }
  auto installed = installWith(stubs_ / "accepting", archive_);
  ASSERT_TRUE(installed.ok()) << installed.error().message;
  EXPECT_EQ(testing::runBundle(bundle_), "halvex 2.0.0");
  EXPECT_EQ(testing::listDirectoryShowingKept(apps_), "<kept>, Halvex");
  for (const char* name : {"", "halvex", "lib/libhalvex.so", "resources/page.html"}) {
    struct stat info {};
    ASSERT_EQ(lstat((bundle_ / name).c_str(), &info), 0) << name;
    EXPECT_EQ(info.st_uid, 0u) << name;
    EXPECT_EQ(info.st_gid, 0u) << name;
  }
}

TEST_F(PkexecInstall, the_helper_refuses_an_archive_that_does_not_match_its_signature) {
  std::string tampered = testing::bundleArchive("Halvex", "6.6.6");
  auto installed = installWith(stubs_ / "accepting", tampered);
  ASSERT_FALSE(installed.ok());
  EXPECT_EQ(installed.error().message, "Failed to move the new app into place");
  expectOldBundleIntactAndAlone();
}

TEST(PrivilegedInstallPaths, the_application_asks_the_systems_pkexec_only) {
  EXPECT_EQ(updater::PrivilegedInstall{}.pkexec, fs::path("/usr/bin/pkexec"));
}

}  // namespace
}  // namespace halvex::updater
