/*
 * Runs the header check on handwritten ar headers and then on a package built by dpkg-deb, which
 * must therefore be installed where the tests run.
 */
#include "release/debian_package.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "services/updater/testing/fixtures.h"

namespace halvex::release {
namespace {

namespace fs = std::filesystem;

// The span views the characters without a copy and takes its length from the view, so embedded
// zero bytes count.
bool check(std::string_view text) {
  return isDebianPackage({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

TEST(DebianPackage, tells_a_package_by_its_ar_header_and_first_member) {
  struct Case {
    const char* name;
    std::string bytes;
    bool package;
  };
  const std::string header = "!<arch>\n";
  // The cut-short row has 8 + 10 = 18 bytes, under the 24 needed. The gzip row passes its length,
  // 8, because a plain literal would end at the first zero byte; with 40 more bytes it is refused
  // for its magic, not its size.
  const Case cases[] = {
      {"dpkg-deb's header", header + "debian-binary   1700000000  0     0     100644  4         `\n2.0\n",
       true},
      {"GNU ar's name ending in a slash",
       header + "debian-binary/  0           0     0     644     4     `\n", true},
      {"an ar archive starting with another member",
       header + "control.tar.xz  0           0     0     644     4     `\n", false},
      {"a member whose name only starts with debian-binary",
       header + "debian-binaryx  0           0     0     644     4     `\n", false},
      {"a gzip-compressed tar archive",
       std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00", 8) + std::string(40, 'x'), false},
      {"a header cut short", header + "debian-bin", false},
      {"nothing", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(check(c.bytes), c.package) << c.name;
}

TEST(DebianPackage, a_package_dpkg_deb_builds_is_one) {
  updater::testing::TempDir dir;
  // dpkg-deb takes the package's metadata from DEBIAN/control under the directory it is given, so
  // that file must exist before the build.
  fs::create_directories(dir.path() / "root/DEBIAN");
  updater::testing::writeFile(
      dir.path() / "root/DEBIAN/control",
      "Package: probe\nVersion: 1.0\nArchitecture: all\nMaintainer: Probe <p@example.com>\n"
      "Description: a probe\n");
  updater::testing::runOrDie("dpkg-deb --build --root-owner-group " + (dir.path() / "root").string() + " " +
                             (dir.path() / "probe.deb").string() + " >/dev/null");
  const std::string bytes = updater::testing::readFile(dir.path() / "probe.deb");
  EXPECT_TRUE(check(bytes));
}

}  // namespace
}  // namespace halvex::release
