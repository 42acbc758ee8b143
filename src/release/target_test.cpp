/*
 * Pins the words a Linux x86_64 build reports; a build for another system or processor fails here.
 */
#include "release/target.h"

#include <gtest/gtest.h>

namespace halvex::release {
namespace {

TEST(Target, this_build_reports_linux_x86_64_and_the_package_kinds) {
  EXPECT_EQ(*currentTarget(), "linux");
  EXPECT_EQ(*currentArch(), "x86_64");
  EXPECT_EQ(kBundleKind, "app");
  EXPECT_EQ(kDebKind, "deb");
}

}  // namespace
}  // namespace halvex::release
