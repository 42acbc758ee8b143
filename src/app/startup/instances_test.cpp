/*
 * Checks that an unset variable, an empty value and near misses such as "1 " and "11" all keep the
 * single-instance rule.
 */
#include "app/startup/instances.h"

#include <gtest/gtest.h>

namespace halvex::app {
namespace {

TEST(Instances, OnlyTheExactValueOneAllowsSeveralProcesses) {
  EXPECT_TRUE(singleInstance(nullptr));
  for (const char* value : {"", "0", "true", "yes", "1 ", " 1", "11"})
    EXPECT_TRUE(singleInstance(value)) << value;
  EXPECT_FALSE(singleInstance("1"));
}

}  // namespace
}  // namespace halvex::app
