/*
 * Runs refreshUserMenuEntry on real files: a small bundle and a data home in a temporary folder.
 * The fixture builds a fresh tree for each test, and a test then changes that tree, runs the
 * refresh once or twice and looks at what is on disk. File lists show what was written, contents
 * show what went in, and inode numbers show whether a file was replaced or left alone.
 */
#include "app/menu_entry/refresh.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "app/menu_entry/user_entry.h"

namespace halvex::app::menu_entry {
namespace {

namespace fs = std::filesystem;

constexpr const char* kId = "com.halvexre.desktop";

// A file that cannot be opened reads as an empty string, so a missing file shows up as a content
// mismatch.
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// Makes missing parent folders first and truncates a file that exists. The stream is a temporary,
// so the content is flushed and closed before the function returns.
void write(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// Every file under `root`, relative to it.
std::set<std::string> files(const fs::path& root) {
  std::set<std::string> found;
  // The iterator would throw on a missing root; an empty set lets a test compare either way.
  if (!fs::exists(root)) return found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) found.insert(fs::relative(entry.path(), root).string());
  }
  return found;
}

// Writing a new file and renaming it over the old one changes the inode, even when the bytes are
// equal, so this tells a rewritten file from an untouched one.
ino_t inode(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  return status.st_ino;
}

// A bundle as `cmake --install` lays it out, in a folder whose name needs quoting in Exec, and a data home.
class MenuEntryRefresh : public ::testing::Test {
 protected:
  MenuEntryRefresh() {
    // mkdtemp replaces the X's in place, so the pattern has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/halvex-menu-entry-XXXXXX";
    root_ = mkdtemp(pattern);
    bundle_ = root_ / "My Apps" / "Halvex";
    write(bundle_ / "halvex", "#!/bin/sh\n");
    write(bundle_ / ".halvex-bundle", "marker\n");
    write(bundle_ / (std::string(kId) + ".desktop"),
          "[Desktop Entry]\nType=Application\nName=Halvex\nExec=halvex\nIcon=com.halvexre.desktop\n");
    write(bundle_ / "icons" / "48x48.png", "png 48");
    write(bundle_ / "icons" / "256x256.png", "png 256");
    write(bundle_ / "icons" / "scalable.svg", "<svg/>");
    // Not a name themeIconPath accepts, so it must not turn up in the data home.
    write(bundle_ / "icons" / "notes.txt", "not an icon");
    // Only named here, not created: tests check that nothing was written by checking that the
    // folder does not exist.
    dataHome_ = root_ / "data";
  }
  ~MenuEntryRefresh() override { fs::remove_all(root_); }

  fs::path entryPath() const { return dataHome_ / "applications" / (std::string(kId) + ".desktop"); }

  fs::path root_;
  fs::path bundle_;
  fs::path dataHome_;
};

TEST_F(MenuEntryRefresh, WritesTheEntryAndTheIconsOfABundleAndNothingElse) {
  auto done = refreshUserMenuEntry(bundle_ / "halvex", kId, dataHome_);
  ASSERT_TRUE(done.ok()) << done.error().message;
  // Comparing the whole set also catches a temporary file left beside a target, and notes.txt if
  // it were copied.
  EXPECT_EQ(files(dataHome_), (std::set<std::string>{
                                  "applications/com.halvexre.desktop.desktop",
                                  "icons/hicolor/256x256/apps/com.halvexre.desktop.png",
                                  "icons/hicolor/48x48/apps/com.halvexre.desktop.png",
                                  "icons/hicolor/scalable/apps/com.halvexre.desktop.svg",
                              }));
  // The bundle's paths are made canonical because Bundle wants a directory with no symbolic link
  // left in it; the temporary folder may be reached through one.
  auto expected = userEntry(read(bundle_ / "com.halvexre.desktop.desktop"),
                            {fs::canonical(bundle_), fs::canonical(bundle_) / "halvex", false});
  ASSERT_TRUE(expected.ok());
  EXPECT_EQ(read(entryPath()), *expected);
  // The space in "My Apps" is what brings the double quotes into the Exec line.
  EXPECT_NE(read(entryPath()).find("Exec=\"" + fs::canonical(bundle_).string() + "/halvex\"\n"),
            std::string::npos);
  EXPECT_EQ(read(dataHome_ / "icons/hicolor/48x48/apps/com.halvexre.desktop.png"), "png 48");
  EXPECT_EQ(read(dataHome_ / "icons/hicolor/scalable/apps/com.halvexre.desktop.svg"), "<svg/>");
  struct stat status {};
  ASSERT_EQ(stat(entryPath().c_str(), &status), 0);
  // The mask drops the file type and keeps the permission bits.
  EXPECT_EQ(status.st_mode & 0777, 0644u);
}

TEST_F(MenuEntryRefresh, LeavesFilesThatAreUpToDateAndRewritesThoseThatChanged) {
  ASSERT_TRUE(refreshUserMenuEntry(bundle_ / "halvex", kId, dataHome_).ok());
  const fs::path small = dataHome_ / "icons/hicolor/48x48/apps/com.halvexre.desktop.png";
  const ino_t entryBefore = inode(entryPath());
  const ino_t smallBefore = inode(small);
  const ino_t largeBefore = inode(dataHome_ / "icons/hicolor/256x256/apps/com.halvexre.desktop.png");

  write(bundle_ / "icons" / "48x48.png", "png 48, redrawn");  // as an update brings it
  ASSERT_TRUE(refreshUserMenuEntry(bundle_ / "halvex", kId, dataHome_).ok());
  EXPECT_EQ(inode(entryPath()), entryBefore);
  EXPECT_EQ(inode(dataHome_ / "icons/hicolor/256x256/apps/com.halvexre.desktop.png"), largeBefore);
  // The new file is written while the old one still exists, so the two cannot share an inode
  // number.
  EXPECT_NE(inode(small), smallBefore);
  EXPECT_EQ(read(small), "png 48, redrawn");
}

TEST_F(MenuEntryRefresh, AMovedBundlePointsItsEntryAtTheNewPlace) {
  ASSERT_TRUE(refreshUserMenuEntry(bundle_ / "halvex", kId, dataHome_).ok());
  const fs::path moved = root_ / "Apps" / "Halvex";
  // A rename does not create the target's parent folder.
  fs::create_directories(moved.parent_path());
  fs::rename(bundle_, moved);
  ASSERT_TRUE(refreshUserMenuEntry(moved / "halvex", kId, dataHome_).ok());
  const std::string entry = read(entryPath());
  // The new path has no reserved character, so Exec now stands without quotes.
  EXPECT_NE(entry.find("Exec=" + fs::canonical(moved).string() + "/halvex\n"), std::string::npos) << entry;
  // Searching the whole entry covers the marker line as well as Exec; both held the old folder.
  EXPECT_EQ(entry.find("My Apps"), std::string::npos) << entry;
}

TEST_F(MenuEntryRefresh, AnEntryTheUserMadeIsLeftAlone) {
  // There is no marker key in this text, which is what makes it the user's own.
  const std::string own = "[Desktop Entry]\nType=Application\nName=My Halvex\nExec=/somewhere/halvex\n";
  write(entryPath(), own);
  ASSERT_TRUE(refreshUserMenuEntry(bundle_ / "halvex", kId, dataHome_).ok());
  EXPECT_EQ(read(entryPath()), own);
  // The icons are held back too, not just the entry.
  EXPECT_EQ(files(dataHome_), std::set<std::string>{"applications/com.halvexre.desktop.desktop"});
}

TEST_F(MenuEntryRefresh, AProgramOutsideABundleWritesNothing) {
  // The rest of the bundle stays in place, so the marker file alone decides the outcome.
  fs::remove(bundle_ / ".halvex-bundle");
  ASSERT_TRUE(refreshUserMenuEntry(bundle_ / "halvex", kId, dataHome_).ok());
  EXPECT_FALSE(fs::exists(dataHome_));
}

TEST_F(MenuEntryRefresh, ABundleWithoutItsEntryIsAnErrorAndWritesNothing) {
  fs::remove(bundle_ / "com.halvexre.desktop.desktop");
  auto done = refreshUserMenuEntry(bundle_ / "halvex", kId, dataHome_);
  ASSERT_FALSE(done.ok());
  EXPECT_EQ(done.error().message, "the bundle has no com.halvexre.desktop.desktop");
  // The failure has to come before the icons are copied, or the data home would exist by now.
  EXPECT_FALSE(fs::exists(dataHome_));
}

}  // namespace
}  // namespace halvex::app::menu_entry
