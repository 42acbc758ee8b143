// An install onto a small file system: a tmpfs of a few hundred KiB mounted for the test (needs root). A
// release larger than the space it has free is refused before it is written; one that fills it up during
// the extraction all the same fails with the system's one line. Either way the old bundle is untouched and
// alone.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>

#include "base/os_error.h"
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
      HALVEX_CANNOT_RUN_HERE("cannot mount a small tmpfs here: " + base::osErrorText(errno));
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

TEST_F(InstallDiskFull,
       a_release_larger_than_the_free_space_or_filling_it_fails_with_one_line_and_the_old_bundle_runs_alone) {
  const fs::path apps = small_ / "apps";
  const fs::path bundle = apps / "Halvex";
  testing::makeBundle(bundle, "1.4.0");
  const auto original = testing::snapshotTree(bundle);
  struct Case {
    const char* name;
    std::function<void(testing::ArchiveBuilder&)> add;
    std::string error;  // a regular expression
  };
  const Case cases[] = {
      {"more content than is free",
       [](auto& a) { a.file("Halvex/resources/large.bin", std::string(1 << 20, '\0')); },
       "the update archive entry `Halvex/resources/large.bin` takes the release past the [0-9]+ bytes free "
       "on "
       "its disk"},
      // A byte each, a block each: the content fits the free space, the blocks do not.
      {"small files that fill the disk",
       [](auto& a) {
         for (int i = 0; i < 100; ++i) a.file("Halvex/resources/" + std::to_string(i), "x");
       },
       "No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ArchiveBuilder builder;
    testing::addBundleEntries(builder, "Halvex", "2.0.0");
    c.add(builder);
    const std::string archive = builder.finish();

    auto installed = installBundle(bundle, testing::bytesOf(archive));
    ASSERT_FALSE(installed.ok());
    EXPECT_TRUE(std::regex_match(installed.error().message, std::regex(c.error)))
        << installed.error().message;
    EXPECT_EQ(testing::snapshotTree(bundle), original);
    EXPECT_EQ(testing::runBundle(bundle), "halvex 1.4.0");
    EXPECT_EQ(testing::listDirectory(apps), "Halvex");
  }
}

}  // namespace
}  // namespace halvex::updater
