/*
 * Pins the platform names this build reports and the mapping from an executable's path to its
 * bundle directory.
 */
#include "services/updater/target.h"

#include <gtest/gtest.h>

namespace halvex::updater {
namespace {

TEST(Target, this_build_reports_linux_x86_64_and_the_app_package_kind) {
  EXPECT_EQ(*currentTarget(), "linux");
  EXPECT_EQ(*currentArch(), "x86_64");
  EXPECT_EQ(kPackageKind, "app");
}

TEST(Target, the_bundle_is_the_executable_directory_or_the_app_above_contents_macos) {
  struct Case {
    const char* executable;
    const char* bundle;  // nullptr: no bundle path
  };
  // The row with "MacOSX" expects the path to be cut above Contents although the directory name
  // only begins with MacOS. An executable directly under the root gives "/", while a bare file
  // name has no directory to derive a bundle from and must fail.
  const Case cases[] = {
      {"/opt/Halvex/halvex", "/opt/Halvex"},
      {"/Applications/Halvex.app/Contents/MacOS/halvex", "/Applications/Halvex.app"},
      {"/home/u/Contents/MacOSX/halvex", "/home/u"},
      {"/halvex", "/"},
      {"halvex", nullptr},
  };
  for (const Case& c : cases) {
    auto bundle = bundlePathFor(c.executable);
    if (c.bundle == nullptr) {
      ASSERT_FALSE(bundle.ok()) << c.executable;
      EXPECT_EQ(bundle.error().message, "Failed to determine updater package extract path.");
    } else {
      ASSERT_TRUE(bundle.ok()) << c.executable;
      EXPECT_EQ(*bundle, c.bundle) << c.executable;
    }
  }
}

}  // namespace
}  // namespace halvex::updater
