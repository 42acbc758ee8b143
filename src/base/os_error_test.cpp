#include "base/os_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace halvex::base {
namespace {

// The release tool's and the updater's tests hold these texts exactly.
TEST(OsError, IsTheSystemsReasonAfterWhatFailed) {
  EXPECT_EQ(osError(ENOENT).message, "No such file or directory");
  EXPECT_EQ(osError("cannot read `/a b`", EACCES).message, "cannot read `/a b`: Permission denied");
  EXPECT_EQ(osErrorText(ENOSPC), "No space left on device");
}

}  // namespace
}  // namespace halvex::base
