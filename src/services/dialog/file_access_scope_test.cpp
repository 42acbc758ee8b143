/*
 * Checks what each reach grants and where it ends. The paths need not exist, because the scope
 * compares normalised path text and never asks the file system.
 */
#include "services/dialog/file_access_scope.h"

#include <gtest/gtest.h>

namespace halvex::dialog {
namespace {

using Reach = FileAccessScope::Reach;

TEST(FileAccessScope, a_file_is_granted_by_itself) {
  FileAccessScope scope;
  ASSERT_TRUE(scope.grant("/home/u/report.csv", Reach::File));
  EXPECT_TRUE(scope.allows("/home/u/report.csv"));
  EXPECT_TRUE(scope.allows("/home/u/./report.csv"));
  EXPECT_FALSE(scope.allows("/home/u/report.csv/inner"));
  EXPECT_FALSE(scope.allows("/home/u/other.csv"));
  EXPECT_FALSE(scope.allows("/home/u"));
}

TEST(FileAccessScope, a_folder_without_recursion_grants_its_direct_content_only) {
  FileAccessScope scope;
  // The trailing separator is dropped on granting. If it stayed, the stored path would not equal
  // `/home/u/docs`, the parent of the entries directly inside.
  ASSERT_TRUE(scope.grant("/home/u/docs/", Reach::FolderContent));
  EXPECT_TRUE(scope.allows("/home/u/docs"));
  EXPECT_TRUE(scope.allows("/home/u/docs/a.txt"));
  EXPECT_FALSE(scope.allows("/home/u/docs/sub/a.txt"));
  EXPECT_FALSE(scope.allows("/home/u/docs-old/a.txt"));
  // Normalises to `/home/u/secret.txt`, whose parent `/home/u` is not the granted folder.
  EXPECT_FALSE(scope.allows("/home/u/docs/../secret.txt"));
}

TEST(FileAccessScope, a_folder_with_recursion_grants_its_whole_subtree) {
  FileAccessScope scope;
  ASSERT_TRUE(scope.grant("/home/u/docs", Reach::FolderSubtree));
  EXPECT_TRUE(scope.allows("/home/u/docs/a.txt"));
  EXPECT_TRUE(scope.allows("/home/u/docs/sub/deeper/a.txt"));
  // `docsx` begins with the same letters as `docs` but is a different component, so it lies
  // outside the subtree.
  EXPECT_FALSE(scope.allows("/home/u/docsx/a.txt"));
  EXPECT_FALSE(scope.allows("/home/u/docs/sub/../../secret.txt"));
  EXPECT_FALSE(scope.allows("/home/u"));
}

TEST(FileAccessScope, relative_paths_are_neither_granted_nor_allowed) {
  FileAccessScope scope;
  auto granted = scope.grant("docs/a.txt", Reach::File);
  ASSERT_FALSE(granted);
  EXPECT_EQ(granted.error().message, "cannot grant access to the relative path `docs/a.txt`");
  // With the root's subtree granted, the refusal below can come only from the path being relative,
  // not from a lack of grants.
  ASSERT_TRUE(scope.grant("/", Reach::FolderSubtree));
  EXPECT_FALSE(scope.allows("docs/a.txt"));
  EXPECT_TRUE(scope.allows("/anything/at/all"));
}

}  // namespace
}  // namespace halvex::dialog
