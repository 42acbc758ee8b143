/*
 * Checks how a bundle directory is derived, accepted and classed as package or plain. The first
 * two tests work on path strings alone; the others lay out real directories under a temporary one,
 * because links, file types and marker contents decide the outcome. One test changes HOME for the
 * whole process while it runs, so it must not run beside another thread that reads the
 * environment.
 */
#include "services/updater/bundle_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "services/updater/testing/archives.h"
#include "services/updater/testing/fixtures.h"

namespace halvex::updater {
namespace {

namespace fs = std::filesystem;

// These paths need not exist, since bundlePathFor never touches the disk. The "/" row shows that
// deriving a directory does not mean it may be replaced.
TEST(BundlePath, the_bundle_is_the_executable_directory_or_the_app_above_contents_macos) {
  struct Case {
    const char* executable;
    const char* bundle;  // nullptr: no bundle path
  };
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
      // The assertion comes first because error() is only meaningful on a failed result.
      ASSERT_FALSE(bundle.ok()) << c.executable;
      EXPECT_EQ(bundle.error().message, "Failed to determine updater package extract path.");
    } else {
      ASSERT_TRUE(bundle.ok()) << c.executable;
      EXPECT_EQ(*bundle, c.bundle) << c.executable;
    }
  }
}

// The home is passed in as an argument, so the outcome does not depend on the account running the
// test.
TEST(BundlePath, the_root_system_directories_and_the_home_with_its_ancestors_are_protected) {
  const fs::path home = "/srv/users/alice";
  struct Case {
    const char* path;
    bool isProtected;
  };
  // The rows come in pairs around each limit: a listed directory against a folder below it, and
  // the home against a folder inside it or a sibling whose name merely starts the same.
  const Case cases[] = {
      {"/", true},
      {"/opt", true},
      {"/usr", true},
      {"/usr/bin", true},
      {"/usr/local", true},
      {"/usr/local/bin", true},
      {"/var/lib", true},
      {"/srv/users", true},
      {"/srv/users/alice", true},
      {"/opt/Halvex", false},
      {"/usr/local/Halvex", false},
      {"/srv/users/alice/Applications/Halvex", false},
      {"/srv/users/alice2", false},
      {"/Applications/Halvex.app", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isProtectedDirectory(c.path, home), c.isProtected) << c.path;
}

TEST(BundlePath, only_a_marked_directory_outside_the_protected_ones_is_a_bundle) {
  testing::TempDir dir;
  const fs::path marked = dir.path() / "apps" / "Halvex";
  testing::makeBundle(marked, "1.4.0");
  auto checked = checkBundle(marked);
  ASSERT_TRUE(checked.ok()) << checked.error().message;
  // The expected path is canonical because checkBundle returns a resolved path, and the temporary
  // directory may itself be reached through a link.
  EXPECT_EQ(*checked, fs::canonical(marked));

  // Reached through a link, the bundle is the real directory: the install moves that, not the link.
  fs::create_directory_symlink(marked, dir.path() / "link");
  ASSERT_TRUE(checkBundle(dir.path() / "link").ok());
  EXPECT_EQ(*checkBundle(dir.path() / "link"), fs::canonical(marked));

  const fs::path macLayout = dir.path() / "Halvex.app";
  fs::create_directories(macLayout / "Contents" / "MacOS");
  // Only the marker's presence and file type count, so its text is arbitrary here.
  std::ofstream(macLayout / "Contents" / "MacOS" / ".halvex-bundle") << "bundle\n";
  EXPECT_TRUE(checkBundle(macLayout).ok());

  const fs::path unmarked = dir.path() / "unmarked";
  fs::create_directories(unmarked);
  // An executable without a marker beside it is not enough to make a bundle.
  std::ofstream(unmarked / "halvex") << "#!/bin/sh\n";
  // A link is not a marker: a link can point anywhere.
  const fs::path linkMarked = dir.path() / "link-marked";
  fs::create_directories(linkMarked);
  // The link's target is a genuine marker, so being a link is the only ground for refusal.
  fs::create_symlink(marked / ".halvex-bundle", linkMarked / ".halvex-bundle");
  const fs::path directoryMarked = dir.path() / "directory-marked";
  // The name is right but the entry is a directory, which fails the regular-file test.
  fs::create_directories(directoryMarked / ".halvex-bundle");

  // Each entry stops at a different point: no marker, a linked marker, a directory as marker, a
  // path that does not resolve, a listed system directory, the root, and a relative path. The
  // error text must be the same for all of them.
  for (const fs::path& refused : {unmarked, linkMarked, directoryMarked, dir.path() / "missing",
                                  fs::path("/usr/bin"), fs::path("/"), fs::path("relative/Halvex")}) {
    auto result = checkBundle(refused);
    ASSERT_FALSE(result.ok()) << refused;
    EXPECT_EQ(result.error().message, "Failed to determine updater package extract path.") << refused;
  }
}

TEST(BundlePath, a_marked_home_directory_or_an_ancestor_of_it_is_not_a_bundle) {
  testing::TempDir dir;
  const fs::path home = dir.path() / "people" / "alice";
  fs::create_directories(home);
  // Both directories carry a marker, so a refusal below cannot come from a missing one.
  std::ofstream(home / ".halvex-bundle") << "bundle\n";
  std::ofstream(home.parent_path() / ".halvex-bundle") << "bundle\n";
  // The value is copied into a string because the pointer from getenv may not survive the setenv
  // that follows.
  const std::string savedHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
  // checkBundle reads HOME on each call, so the change takes effect at once. Both results must be
  // taken before HOME is set back.
  setenv("HOME", home.c_str(), 1);
  auto homeChecked = checkBundle(home);
  auto ancestorChecked = checkBundle(home.parent_path());
  setenv("HOME", savedHome.c_str(), 1);
  EXPECT_FALSE(homeChecked.ok());
  EXPECT_FALSE(ancestorChecked.ok());
  // With another home, the same directory is an ordinary marked bundle.
  EXPECT_TRUE(checkBundle(home).ok());
}

TEST(BundlePath, a_bundle_is_a_package_s_only_where_its_package_marker_says_it_sits) {
  testing::TempDir dir;
  struct Case {
    const char* name;
    std::function<void(const fs::path& bundle)> mark;
    // Written as literals in the rows, so the test also pins the values behind release::kDebKind
    // and release::kBundleKind.
    std::string_view kind;
  };
  const auto marker = [](const fs::path& bundle) { return bundle / ".halvex-package"; };
  const Case cases[] = {
      {"no package marker", [](const fs::path&) {}, "app"},
      {"a marker naming the bundle's folder",
       [&](const fs::path& bundle) { testing::writeFile(marker(bundle), bundle.string() + "\n"); }, "deb"},
      {"a marker naming another folder (a copy of a package's bundle)",
       [&](const fs::path& bundle) { testing::writeFile(marker(bundle), "/opt/Halvex\n"); }, "app"},
      {"a marker without its line end",
       [&](const fs::path& bundle) { testing::writeFile(marker(bundle), bundle.string()); }, "app"},
      {"a marker with more after the folder",
       [&](const fs::path& bundle) { testing::writeFile(marker(bundle), bundle.string() + "\nmore\n"); },
       "app"},
      {"a marker longer than any path",
       [&](const fs::path& bundle) { testing::writeFile(marker(bundle), std::string(8192, '/') + "\n"); },
       "app"},
      {"a link to a marker",
       [&](const fs::path& bundle) {
         // The target holds exactly what the "deb" row writes, so the link alone turns the answer
         // into "app".
         testing::writeFile(bundle.parent_path() / "elsewhere", bundle.string() + "\n");
         fs::create_symlink(bundle.parent_path() / "elsewhere", marker(bundle));
       },
       "app"},
      {"a folder for a marker", [&](const fs::path& bundle) { fs::create_directories(marker(bundle)); },
       "app"},
  };
  int round = 0;
  for (const Case& c : cases) {
    // A numbered folder for each case keeps one case's marker, or its "elsewhere" file, out of the
    // next.
    const fs::path bundle = dir.path() / std::to_string(round++) / "Halvex";
    testing::makeBundle(bundle, "1.4.0");
    c.mark(bundle);
    // The path is passed exactly as the marker spells it, without resolving links, because the two
    // are compared as text.
    EXPECT_EQ(installKindOf(bundle), c.kind) << c.name;
  }
  // A directory that cannot be opened falls back to the plain kind.
  EXPECT_EQ(installKindOf(dir.path() / "missing"), "app");
}

}  // namespace
}  // namespace halvex::updater
