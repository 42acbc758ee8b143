/*
 * Checks the path rules with tables of inputs and expected results, one table per test. The first
 * two cover splitting an entry path and the reasons for refusing one, the third covers link
 * targets at different depths. Each check prints its input, so a failure names the row that caused
 * it.
 */
#include "services/updater/install/archive_paths.h"

#include <gtest/gtest.h>

namespace halvex::updater {
namespace {

TEST(ArchivePaths, an_entry_lands_below_the_bundle_without_its_first_component) {
  struct Case {
    const char* path;
    const char* top;
    std::vector<std::string> components;
  };
  const Case cases[] = {
      {"Halvex.app/Contents/MacOS/Halvex", "Halvex.app", {"Contents", "MacOS", "Halvex"}},
      {"Halvex/", "Halvex", {}},
      {"./Halvex/lib//x.so", "Halvex", {"lib", "x.so"}},
      {"Halvex/./a/./b", "Halvex", {"a", "b"}},
      {"Hal vex's/it's here", "Hal vex's", {"it's here"}},
  };
  for (const Case& c : cases) {
    auto split = splitEntryPath(c.path);
    // The assertion ends the test on a refused path, so the lines below read the split only when
    // there is one.
    ASSERT_TRUE(split.ok()) << c.path;
    EXPECT_EQ(split->top, c.top) << c.path;
    EXPECT_EQ(split->components, c.components) << c.path;
  }
}

TEST(ArchivePaths, absolute_dot_dot_empty_and_too_deep_entries_are_refused) {
  std::string deep = "Halvex";
  // Runs kMaxEntryDepth + 1 times: 129 directories below the bundle, one more than allowed.
  for (std::size_t i = 0; i <= kMaxEntryDepth; ++i) deep += "/d";
  struct Case {
    std::string path;
    const char* reason;
  };
  const Case cases[] = {
      {"/etc/passwd", "is an absolute path"},
      {"Halvex/../../etc/passwd", "leaves the bundle"},
      {"Halvex/a/..", "leaves the bundle"},
      {"../Halvex/x", "leaves the bundle"},
      {"", "has an empty path"},
      {"./", "has an empty path"},
      {deep, "is nested too deeply"},
  };
  for (const Case& c : cases) {
    auto split = splitEntryPath(c.path);
    ASSERT_FALSE(split.ok()) << c.path;
    // The reason is compared word for word, so changing a message in splitEntryPath means changing
    // it here too.
    EXPECT_EQ(split.error().message, c.reason) << c.path;
  }
  // Cutting the last "/d" leaves 128 directories, exactly the limit, which must still be accepted.
  EXPECT_TRUE(splitEntryPath(deep.substr(0, deep.size() - 2)).ok());
}

TEST(ArchivePaths, a_link_may_climb_no_higher_than_its_own_depth_and_only_before_any_name) {
  struct Case {
    std::size_t depth;  // directories between the bundle and the link
    const char* target;
    bool inside;
  };
  const Case cases[] = {
      {0, "libhalvex.so.1", true},
      {0, "lib/libhalvex.so.1", true},
      {0, "./lib/x", true},
      {1, "../Resources/icon.png", true},
      {2, "../../halvex", true},
      {1, "..", true},
      {0, "..", false},
      {0, "../outside", false},
      {2, "../../../etc/passwd", false},
      {0, "/etc/passwd", false},
      {0, "", false},
      // Through another link, a name followed by ".." can climb further than the text shows.
      {2, "s/../..", false},
      {1, "a/../b", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(symlinkStaysInside(c.depth, c.target), c.inside) << c.depth << " " << c.target;
}

}  // namespace
}  // namespace halvex::updater
