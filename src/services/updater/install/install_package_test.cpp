// The application's half of a package install: the Update of a bundle the Debian package installed takes
// only a .deb, and never becomes a bundle swap, even where the bundle's folder could be written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "release/target.h"
#include "services/updater/install/install.h"
#include "services/updater/testing/archives.h"
#include "services/updater/testing/fixtures.h"

namespace halvex::updater {
namespace {

namespace fs = std::filesystem;

TEST(PackageInstallRequest, a_package_s_bundle_takes_only_a_deb_and_is_never_swapped) {
  testing::TempDir dir;
  const fs::path bundle = dir.path() / "apps" / "Halvex";
  testing::makeBundle(bundle, "1.4.0");
  testing::writeFile(bundle / ".halvex-package", bundle.string() + "\n");
  const auto original = testing::snapshotTree(bundle);
  Update update;
  update.version = "2.0.0";
  update.bundlePath = bundle;
  update.installKind = std::string(release::kDebKind);
  PreviousVersion previous;

  // A release archive that a swap would install: refused with one line.
  const std::string archive = testing::bundleArchive("Halvex", "2.0.0");
  auto refused = install(update, testing::bytesOf(archive), bundle / "halvex", previous);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "the update for this Debian package install is not a .deb package");
  EXPECT_EQ(testing::snapshotTree(bundle), original);

  // A .deb goes to the root helper beside the executable; this bundle has none, so nothing runs.
  const std::string deb = "!<arch>\ndebian-binary   0           0     0     644     4         `\n2.0\n";
  auto noHelper = install(update, testing::bytesOf(deb), bundle / "halvex", previous);
  ASSERT_FALSE(noHelper.ok());
  EXPECT_EQ(noHelper.error().message, "Failed to install .deb package");
  EXPECT_EQ(testing::snapshotTree(bundle), original);
  EXPECT_EQ(testing::listDirectory(bundle.parent_path()), "Halvex");

  // The same archive for the same folder as a plain bundle's update is swapped in.
  update.installKind = std::string(release::kBundleKind);
  auto swapped = install(update, testing::bytesOf(archive), bundle / "halvex", previous);
  ASSERT_TRUE(swapped.ok()) << swapped.error().message;
  EXPECT_EQ(testing::runBundle(bundle), "halvex 2.0.0");
  EXPECT_EQ(previous.keeper, PreviousVersion::Keeper::Self) << "a bundle's swap keeps the old bundle";
}

}  // namespace
}  // namespace halvex::updater
