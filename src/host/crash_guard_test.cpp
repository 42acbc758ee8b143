/*
 * Feeds CrashGuard made-up times, so no test has to wait for a real clock.
 */
#include "host/crash_guard.h"

#include <gtest/gtest.h>

namespace halvex::host {
namespace {

using std::chrono::seconds;

TEST(CrashGuard, reloads_after_occasional_crashes) {
  CrashGuard guard(3, seconds(60));
  CrashGuard::Clock::time_point t{};
  // At 61 seconds apart, each earlier reload has left the 60-second window before the next crash,
  // so the count never builds up.
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(guard.shouldReload(t + seconds(61) * i)) << i;
}

TEST(CrashGuard, stops_reloading_a_crash_loop_and_resumes_once_the_window_has_passed) {
  CrashGuard guard(3, seconds(60));
  CrashGuard::Clock::time_point t{};
  EXPECT_TRUE(guard.shouldReload(t));
  EXPECT_TRUE(guard.shouldReload(t + seconds(1)));
  EXPECT_TRUE(guard.shouldReload(t + seconds(2)));
  EXPECT_FALSE(guard.shouldReload(t + seconds(3)));
  EXPECT_FALSE(guard.shouldReload(t + seconds(59)));
  // The reload at 0 is now exactly 60 seconds old and drops out, leaving two of three; at 59 it
  // still counted.
  EXPECT_TRUE(guard.shouldReload(t + seconds(60)));
}

}  // namespace
}  // namespace halvex::host
