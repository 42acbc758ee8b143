/*
 * Checks which cache folder is chosen, then writes and reads a refusal in a temporary directory,
 * including files whose content is unusable.
 */
#include "services/updater/refused_release.h"

#include <gtest/gtest.h>

#include "services/updater/testing/fixtures.h"

namespace halvex::updater {
namespace {

namespace fs = std::filesystem;

TEST(RefusedRelease, lives_in_the_users_cache_folder) {
  EXPECT_EQ(*refusedReleaseFile("/c", "/h", "com.halvexre.desktop"),
            fs::path("/c/com.halvexre.desktop/refused-release"));
  EXPECT_EQ(*refusedReleaseFile(nullptr, "/h", "id"), fs::path("/h/.cache/id/refused-release"));
  EXPECT_EQ(*refusedReleaseFile("relative", "/h", "id"), fs::path("/h/.cache/id/refused-release"));
  EXPECT_FALSE(refusedReleaseFile(nullptr, nullptr, "id"));
  // An empty and a relative value are both ignored, which leaves no folder to use.
  EXPECT_FALSE(refusedReleaseFile("", "relative", "id"));
}

TEST(RefusedRelease, only_a_newer_release_is_offered_again) {
  testing::TempDir dir;
  // The folders "cache" and "id" are not created here, so the write below also relies on
  // refuseRelease to make them.
  const fs::path file = dir.path() / "cache" / "id" / "refused-release";
  const auto refused = [&](const char* version) { return isRefused(file, *base::parseVersion(version)); };
  EXPECT_FALSE(refused("1.5.0")) << "nothing refused yet";
  ASSERT_TRUE(refuseRelease(file, "1.5.0").ok());
  EXPECT_EQ(testing::readFile(file), "1.5.0\n");
  EXPECT_FALSE(fs::exists(file.string() + ".new"));
  EXPECT_TRUE(refused("1.5.0"));
  // In semantic versioning a pre-release sorts before its release, so it is not newer.
  EXPECT_TRUE(refused("1.5.0-rc.1"));
  EXPECT_FALSE(refused("1.5.1"));
  EXPECT_FALSE(refused("2.0.0"));
  testing::writeFile(file, "not a version\n");
  EXPECT_FALSE(refused("1.5.0"));
  // 300 bytes exceed the 256-byte limit, so the length alone is enough to reject this file.
  testing::writeFile(file, std::string(300, '1'));
  EXPECT_FALSE(refused("1.5.0"));
}

}  // namespace
}  // namespace halvex::updater
