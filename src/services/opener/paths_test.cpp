/*
 * Checks the path functions against exact expected strings: normalising with a given directory and
 * with the process's own, writing file URIs, and finding a parent. The work tested is on text, so
 * the paths named here need not exist.
 */
#include "services/opener/paths.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace halvex::opener {
namespace {

TEST(AbsoluteNormalPath, dots_repeated_and_trailing_separators_are_resolved_textually) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/a/b/c", "/a/b/c"},
      {"/a//b///c/", "/a/b/c"},
      {"/a/./b/.", "/a/b"},
      {"/a/b/../c", "/a/c"},
      {"/../../etc/passwd", "/etc/passwd"},
      {"/", "/"},
      {"//", "/"},
      {"/a/..", "/"},
      {"docs/report.pdf", "/home/u/docs/report.pdf"},
      {"../other", "/home/other"},
      {"", "/home/u"},
      {".", "/home/u"},
      {"a/.../b", "/home/u/a/.../b"},
  };
  // The base ends in a slash, so the relative cases also show that joining leaves no doubled
  // separator.
  for (const auto& [path, expected] : cases)
    EXPECT_EQ(absoluteNormalPath(path, "/home/u/"), expected) << path;
}

TEST(AbsoluteNormalPath, relative_paths_start_at_the_current_directory) {
  auto here = absoluteNormalPath(".");
  ASSERT_TRUE(here);
  EXPECT_TRUE(here->starts_with('/'));
  // Run from the root, `here` is already "/", and appending "/y" to it would wrongly expect "//y".
  EXPECT_EQ(*absoluteNormalPath("x/../y"), *here == "/" ? "/y" : *here + "/y");
}

TEST(FileUri, bytes_outside_a_uri_path_are_percent_encoded) {
  EXPECT_EQ(*fileUri("/home/u/My Report #1 (final)?.pdf"),
            "file:///home/u/My%20Report%20%231%20(final)%3F.pdf");
  // Each byte of a multi-byte character is encoded on its own, and a bare "%" becomes "%25".
  EXPECT_EQ(*fileUri("/tmp/\xC3\xA9t\xC3\xA9%"), "file:///tmp/%C3%A9t%C3%A9%25");
  EXPECT_EQ(*fileUri("/a-b_c.d~e/f+g=h;i,j:k@l&m$n!o'p*q"), "file:///a-b_c.d~e/f+g=h;i,j:k@l&m$n!o'p*q");
  EXPECT_EQ(*fileUri("/"), "file:///");
  // The length 4 keeps the NUL inside the text. Without it the string would end at "/a", a valid
  // path.
  for (const std::string& bad : {std::string("relative"), std::string("/a\0b", 4)}) {
    auto uri = fileUri(bad);
    ASSERT_FALSE(uri);
    EXPECT_EQ(uri.error().message, "Failed to convert path to file:// url");
  }
}

TEST(ParentDirectory, every_path_but_the_root_has_one) {
  EXPECT_EQ(parentDirectory("/home/u/file.txt"), "/home/u");
  EXPECT_EQ(parentDirectory("/file.txt"), "/");
  EXPECT_EQ(parentDirectory("/"), std::nullopt);
}

}  // namespace
}  // namespace halvex::opener
