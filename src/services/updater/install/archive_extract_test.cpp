/*
 * Builds small archives in memory, extracts each into its own temporary directory with
 * extractBundleArchive, and checks both the result and what is left on disk. One test runs a table
 * of archives around the edges of a small budget, the other compares modes after write bits were
 * cleared. The archives keep everything under one top folder, which becomes the temporary
 * directory itself, so the expected names lack that prefix.
 */
#include "services/updater/install/archive_extract.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "base/unique_fd.h"
#include "services/updater/testing/archives.h"
#include "services/updater/testing/fixtures.h"

namespace halvex::updater {
namespace {

using testing::ArchiveBuilder;

// The budget counts file content and entries, and refuses the entry that goes over before writing it.
TEST(ArchiveExtract, content_and_entries_are_counted_against_the_budget_up_to_exactly_its_size) {
  const ExtractBudget budget{.bytes = 100, .entries = 5};
  struct Case {
    const char* name;
    std::function<void(ArchiveBuilder&)> entries;  // below the top folder "Halvex/", which is one entry
    const char* error;                             // nullptr: extracted
    // A refusal does not roll back: after 60 bytes of `a`, a `b` of 41 would make 101, so `b` is
    // refused and `a` stays.
    const char* listed;                            // what the extracted folder then holds
  };
  const Case cases[] = {
      {"one file of exactly the budget", [](auto& a) { a.file("Halvex/a", std::string(100, 'a')); }, nullptr,
       "a"},
      {"one file one byte over", [](auto& a) { a.file("Halvex/a", std::string(101, 'a')); },
       "the update archive entry `Halvex/a` takes the release past the 100 bytes an update may unpack to",
       ""},
      {"two files that add up to the budget",
       [](auto& a) { a.file("Halvex/a", std::string(60, 'a')).file("Halvex/b", std::string(40, 'b')); },
       nullptr, "a, b"},
      {"two files that add up to one over",
       [](auto& a) { a.file("Halvex/a", std::string(60, 'a')).file("Halvex/b", std::string(41, 'b')); },
       "the update archive entry `Halvex/b` takes the release past the 100 bytes an update may unpack to",
       "a"},
      {"a second name for a file adds no content",
       [](auto& a) { a.file("Halvex/a", std::string(100, 'a')).hardlink("Halvex/b", "Halvex/a"); }, nullptr,
       "a, b"},
      {"exactly the entries",
       [](auto& a) {
         // With the top folder these make five: Halvex, d, d/a, l and e. The listing holds only
         // the first level, so d/a is not in it.
         a.directory("Halvex/d").file("Halvex/d/a", "").symlink("Halvex/l", "d").file("Halvex/e", "");
       },
       nullptr, "d, e, l"},
      {"one entry over",
       [](auto& a) {
         a.directory("Halvex/d")
             .file("Halvex/d/a", "")
             .symlink("Halvex/l", "d")
             .file("Halvex/e", "")
             .file("Halvex/f", "");
       },
       "the update archive entry `Halvex/f` is one more than the 5 entries an update may hold", "d, e, l"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    ArchiveBuilder builder;
    builder.directory("Halvex");
    c.entries(builder);
    const std::string archive = builder.finish();
    base::UniqueFd root(open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ExtractOptions options;
    options.budget = budget;
    auto extracted = extractBundleArchive(testing::bytesOf(archive), root.get(), options);
    if (c.error == nullptr) {
      EXPECT_TRUE(extracted.ok()) << extracted.error().message;
    } else {
      ASSERT_FALSE(extracted.ok());
      EXPECT_EQ(extracted.error().message, c.error);
    }
    // Checked after a refusal too: the declared length is tested before the file is created, so
    // the refused name must not show up even as an empty file.
    EXPECT_EQ(testing::listDirectory(dir.path()), c.listed);
  }
}

// The bits an extraction is asked to clear are cleared on every kind of entry, the top folder included, and
// only those.
TEST(ArchiveExtract, the_cleared_mode_bits_are_cleared_on_every_entry) {
  testing::TempDir dir;
  ArchiveBuilder builder;
  // Masking 022 turns 0775 and 0757 into 0755 and 0666 into 0644, while 0600 has nothing to lose.
  // `implicit` is not added as an entry, so its 0755 is the extractor's default for such
  // directories.
  builder.directory("Halvex", 0777)
      .directory("Halvex/d", 0775)
      .file("Halvex/d/f", "x", 0666)
      .file("Halvex/x", "x", 0757)
      .file("Halvex/p", "x", 0600)
      .directory("Halvex/implicit/below", 0777);
  const std::string archive = builder.finish();
  base::UniqueFd root(open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ExtractOptions options;
  options.clearedModeBits = S_IWGRP | S_IWOTH;
  auto extracted = extractBundleArchive(testing::bytesOf(archive), root.get(), options);
  ASSERT_TRUE(extracted.ok()) << extracted.error().message;
  auto modeOf = [&](const char* name) {
    struct stat info {};
    EXPECT_EQ(lstat((dir.path() / name).c_str(), &info), 0) << name;
    // Keeps the set-ID and sticky bits in the comparison, so a stray one fails the test as well.
    return info.st_mode & 07777;
  };
  EXPECT_EQ(modeOf("."), 0755u);
  EXPECT_EQ(modeOf("d"), 0755u);
  EXPECT_EQ(modeOf("d/f"), 0644u);
  EXPECT_EQ(modeOf("x"), 0755u);
  EXPECT_EQ(modeOf("p"), 0600u);
  EXPECT_EQ(modeOf("implicit"), 0755u);
  EXPECT_EQ(modeOf("implicit/below"), 0755u);
}

}  // namespace
}  // namespace halvex::updater
