/*
 * Checks packBundle from the outside: the tests build small bundles in a temporary directory, pack
 * them and look at the result. Archives are read back with libarchive through readArchive, or
 * compared byte for byte where repeatability is the point. The refusal tests look at the error and
 * at what is left on disk. makeBundle and options give the shared starting point, which a test
 * then alters for its own case.
 */
#include "release/bundle_archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "release/test_support.h"

namespace halvex::release {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

struct Entry {
  std::string path;
  int type = 0;
  int mode = 0;
  std::int64_t uid = -1;
  std::int64_t gid = -1;
  std::string uname;
  std::int64_t mtime = -1;
  std::string content;
  std::string link;
};

// Keeps the members in the order they have in the file, which the sorting check needs. The loop
// stops at the end of the archive and equally at any status other than ARCHIVE_OK, so a damaged
// archive shows up as missing entries.
std::vector<Entry> readArchive(const fs::path& file) {
  std::vector<Entry> entries;
  archive* reader = archive_read_new();
  archive_read_support_filter_gzip(reader);
  archive_read_support_format_tar(reader);
  EXPECT_EQ(archive_read_open_filename(reader, file.c_str(), 10240), ARCHIVE_OK);
  archive_entry* header = nullptr;
  while (archive_read_next_header(reader, &header) == ARCHIVE_OK) {
    Entry entry;
    // The strings belong to `header`, which the reader reuses for the next member, so they are
    // copied.
    entry.path = archive_entry_pathname(header);
    entry.type = static_cast<int>(archive_entry_filetype(header));
    entry.mode = static_cast<int>(archive_entry_perm(header));
    entry.uid = archive_entry_uid(header);
    entry.gid = archive_entry_gid(header);
    entry.uname = archive_entry_uname(header) ? archive_entry_uname(header) : "";
    entry.mtime = archive_entry_mtime(header);
    if (archive_entry_symlink(header)) entry.link = archive_entry_symlink(header);
    char buffer[4096];
    la_ssize_t got = 0;
    while ((got = archive_read_data(reader, buffer, sizeof buffer)) > 0) entry.content.append(buffer, got);
    entries.push_back(entry);
  }
  archive_read_free(reader);
  return entries;
}

// A bundle as `cmake --install` lays it out, with the files made in an order that is not the sorted one.
void makeBundle(const fs::path& bundle) {
  fs::create_directories(bundle / "icons");
  writeFile(bundle / "icons" / "32x32.png", "png32");
  // 100000 bytes need at least 25 reads through the 4096-byte buffer of readArchive, so the
  // content check covers a file put together from pieces.
  writeFile(bundle / "halvex", std::string(100000, 'E'));
  ::chmod((bundle / "halvex").c_str(), 0700);
  writeFile(bundle / ".halvex-bundle", "");
  writeFile(bundle / "com.halvexre.desktop.desktop", "[Desktop Entry]\n");
  ::chmod((bundle / "com.halvexre.desktop.desktop").c_str(), 0600);
  fs::create_directories(bundle / "a-b");
  writeFile(bundle / "a-b" / "x", "x");
}

// Fixes the folder name and the time, so two packings made through it differ in nothing but the
// paths given.
PackOptions options(const fs::path& bundle, const fs::path& output) {
  return PackOptions{
      .bundle = bundle, .output = output, .topLevel = "Halvex", .modificationTime = 1700000000};
}

TEST(BundleArchive, OneTopLevelFolderSortedEntriesFixedOwnerTimeAndModes) {
  TempDir dir;
  makeBundle(dir.path() / "bundle");
  ASSERT_TRUE(packBundle(options(dir.path() / "bundle", dir.path() / "out.tar.gz")).ok());

  const auto entries = readArchive(dir.path() / "out.tar.gz");
  std::vector<std::string> paths;
  for (const Entry& entry : entries) paths.push_back(entry.path);
  // `.` sorts before the letters, and each folder comes before what it holds. The content checks
  // at the end rely on these positions: index 4 is the desktop file, index 5 the program.
  EXPECT_EQ(paths, (std::vector<std::string>{"Halvex/", "Halvex/.halvex-bundle", "Halvex/a-b/",
                                             "Halvex/a-b/x", "Halvex/com.halvexre.desktop.desktop",
                                             "Halvex/halvex", "Halvex/icons/", "Halvex/icons/32x32.png"}));
  for (const Entry& entry : entries) {
    EXPECT_EQ(entry.uid, 0) << entry.path;
    EXPECT_EQ(entry.gid, 0) << entry.path;
    EXPECT_EQ(entry.uname, "root") << entry.path;
    EXPECT_EQ(entry.mtime, 1700000000) << entry.path;
    const bool directory = entry.path.ends_with('/');
    EXPECT_EQ(entry.type, directory ? AE_IFDIR : AE_IFREG) << entry.path;
    // The owner's execute bit alone decides: `halvex` was made 0700 and comes out as 0755, the
    // desktop file 0600 and comes out as 0644.
    const bool executable = directory || entry.path == "Halvex/halvex";
    EXPECT_EQ(entry.mode, executable ? 0755 : 0644) << entry.path;
  }
  EXPECT_EQ(entries[5].content, std::string(100000, 'E'));
  EXPECT_EQ(entries[4].content, "[Desktop Entry]\n");
}

TEST(BundleArchive, TheSameContentsGiveTheSameBytesWhateverTimesOrderAndExtraModeBits) {
  TempDir dir;
  makeBundle(dir.path() / "first");
  ASSERT_TRUE(packBundle(options(dir.path() / "first", dir.path() / "first.tar.gz")).ok());

  // The same files made in another order, with other times and other permission bits.
  const fs::path second = dir.path() / "second";
  fs::create_directories(second / "a-b");
  writeFile(second / "a-b" / "x", "x");
  writeFile(second / "com.halvexre.desktop.desktop", "[Desktop Entry]\n");
  writeFile(second / ".halvex-bundle", "");
  // The 0750 set next and the 0664 on the icon leave the owner's execute bit as it is in the first
  // bundle; that is the one permission bit that may change the archive.
  writeFile(second / "halvex", std::string(100000, 'E'));
  ::chmod((second / "halvex").c_str(), 0750);
  fs::create_directories(second / "icons");
  writeFile(second / "icons" / "32x32.png", "png32");
  ::chmod((second / "icons" / "32x32.png").c_str(), 0664);
  // Runs after the last file is made, because adding an entry to a folder renews that folder's
  // time.
  for (const auto& item : fs::recursive_directory_iterator(second))
    fs::last_write_time(item.path(), fs::file_time_type::clock::now() - std::chrono::hours(100));
  ASSERT_TRUE(packBundle(options(second, dir.path() / "second.tar.gz")).ok());

  const std::string first = readFile(dir.path() / "first.tar.gz");
  EXPECT_EQ(first, readFile(dir.path() / "second.tar.gz"));
  // gzip header: magic, deflate, no flags, then the four bytes of a time, which stay zero.
  ASSERT_GT(first.size(), 10u);
  EXPECT_EQ(first.substr(0, 3), std::string("\x1f\x8b\x08", 3));
  EXPECT_EQ(first.substr(4, 4), std::string(4, '\0'));
}

TEST(BundleArchive, LinksInsideTheBundleAreKeptAndOthersRefused) {
  TempDir dir;
  const fs::path bundle = dir.path() / "bundle";
  makeBundle(bundle);
  // Read from `icons`, this climbs to the bundle root and names the program there. The archive has
  // to keep the target's text unchanged, not a resolved path.
  fs::create_symlink("../halvex", bundle / "icons" / "exe");
  ASSERT_TRUE(packBundle(options(bundle, dir.path() / "out.tar.gz")).ok());
  // Without this flag the test would pass if the link were missing from the archive altogether.
  bool found = false;
  for (const Entry& entry : readArchive(dir.path() / "out.tar.gz")) {
    if (entry.path != "Halvex/icons/exe") continue;
    found = true;
    EXPECT_EQ(entry.type, AE_IFLNK);
    EXPECT_EQ(entry.link, "../halvex");
  }
  EXPECT_TRUE(found);

  // The first target climbs past the root by `..`, the second is absolute; staysInside refuses
  // them at different checks.
  for (const char* target : {"../../etc/passwd", "/etc/passwd"}) {
    // create_symlink fails when the name is taken; remove deletes the link itself, not what it
    // points to.
    fs::remove(bundle / "icons" / "exe");
    fs::create_symlink(target, bundle / "icons" / "exe");
    auto refused = packBundle(options(bundle, dir.path() / "bad.tar.gz"));
    ASSERT_FALSE(refused.ok()) << target;
    EXPECT_NE(refused.error().message.find("outside the bundle"), std::string::npos);
    // Neither the archive nor the file it was being written to beside it.
    for (const auto& entry : fs::directory_iterator(dir.path()))
      EXPECT_EQ(entry.path().filename().string().find("bad.tar.gz"), std::string::npos) << entry.path();
  }
}

TEST(BundleArchive, RefusesWhatIsNotABundleAndOutputsInsideIt) {
  TempDir dir;
  const fs::path bundle = dir.path() / "bundle";
  makeBundle(bundle);
  ::mkfifo((dir.path() / "fifo-bundle").c_str(), 0600);

  auto inside = packBundle(options(bundle, bundle / "icons" / "self.tar.gz"));
  ASSERT_FALSE(inside.ok());
  EXPECT_NE(inside.error().message.find("would be inside the bundle it packs"), std::string::npos);

  auto missing = packBundle(options(dir.path() / "absent", dir.path() / "o.tar.gz"));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message, "`" + (dir.path() / "absent").string() + "` is not a folder");

  fs::create_directories(dir.path() / "plain");
  auto unmarked = packBundle(options(dir.path() / "plain", dir.path() / "o.tar.gz"));
  ASSERT_FALSE(unmarked.ok());
  EXPECT_NE(unmarked.error().message.find("is not an application bundle: it has no .halvex-bundle"),
            std::string::npos);

  ::mkfifo((bundle / "pipe").c_str(), 0600);
  // The marker and options are in order, so packing gets as far as listBundle, where the pipe
  // falls to the default case.
  auto special = packBundle(options(bundle, dir.path() / "o.tar.gz"));
  ASSERT_FALSE(special.ok());
  EXPECT_NE(special.error().message.find("is neither a file, a folder nor a link"), std::string::npos);

  for (const char* name : {"", "a/b", "..", "."}) {
    auto bad = options(dir.path() / "plain", dir.path() / "o.tar.gz");
    // With the marker in place `plain` passes the earlier checks, so the top-level name is the
    // only thing left to refuse.
    writeFile(dir.path() / "plain" / ".halvex-bundle", "");
    bad.topLevel = name;
    EXPECT_FALSE(packBundle(bad).ok()) << name;
  }
  // Covers the refusals above that named this output: none of them may leave a file.
  EXPECT_FALSE(fs::exists(dir.path() / "o.tar.gz"));
}

}  // namespace
}  // namespace halvex::release
