// An install onto a file system that fills up during the extraction: a tmpfs of a few hundred KiB mounted
// for the test (needs root). The install fails with the system's one line, and the old bundle is untouched
// and alone.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "services/updater/install/install.h"
#include "services/updater/testing/archives.h"
#include "services/updater/testing/fixtures.h"
#include "services/updater/testing/privileges.h"

namespace halvex::updater {
namespace {

namespace fs = std::filesystem;

class InstallDiskFull : public ::testing::Test {
 protected:
  void SetUp() override {
    HALVEX_REQUIRE_ROOT_CASES();
    fs::create_directories(small_);
    if (mount("tmpfs", small_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0755") != 0) {
      HALVEX_CANNOT_RUN_HERE("cannot mount a small tmpfs here: " + std::string(std::strerror(errno)));
    }
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) umount2(small_.c_str(), MNT_DETACH);
  }

  testing::TempDir dir_;
  fs::path small_ = dir_.path() / "small";
  bool mounted_ = false;
};

TEST_F(InstallDiskFull, a_full_disk_fails_the_install_with_one_line_and_the_old_bundle_runs_alone) {
  const fs::path apps = small_ / "apps";
  const fs::path bundle = apps / "Halvex";
  testing::makeBundle(bundle, "1.4.0");
  const auto original = testing::snapshotTree(bundle);
  testing::ArchiveBuilder builder;
  testing::addBundleEntries(builder, "Halvex", "2.0.0");
  builder.file("Halvex/resources/large.bin", std::string(1 << 20, '\0'), 0644);
  const std::string archive = builder.finish();

  auto installed = installBundle(bundle, testing::bytesOf(archive));
  ASSERT_FALSE(installed.ok());
  EXPECT_EQ(installed.error().message, "No space left on device");
  EXPECT_EQ(testing::snapshotTree(bundle), original);
  EXPECT_EQ(testing::runBundle(bundle), "halvex 1.4.0");
  EXPECT_EQ(testing::listDirectory(apps), "Halvex");
}

}  // namespace
}  // namespace halvex::updater
