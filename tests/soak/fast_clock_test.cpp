#include "fast_clock.h"

#include <gtest/gtest.h>

#include <chrono>

namespace halvex::soak {
namespace {

using namespace std::chrono_literals;

// A minute of the clock at 60 000 times the real pace takes a millisecond of real time or a little more,
// and the clock never runs more than 60 000 times ahead of the real time that passed around it.
TEST(FastClock, AWaitMovesNowByAtLeastItsDurationAndTakesItsShareOfRealTime) {
  FastClock clock(60000);
  const auto realStart = std::chrono::steady_clock::now();
  const auto start = clock.now();
  EXPECT_TRUE(clock.sleepFor(1min));
  const auto passed = clock.now() - start;
  const auto realPassed = std::chrono::steady_clock::now() - realStart;
  EXPECT_GE(passed, 1min);
  EXPECT_GE(realPassed, 1ms);
  EXPECT_LE(passed, realPassed * 60000);
}

TEST(FastClock, ASpeedupOfZeroRunsAtTheRealPace) {
  FastClock clock(0);
  const auto realStart = std::chrono::steady_clock::now();
  const auto start = clock.now();
  EXPECT_TRUE(clock.sleepFor(2ms));
  const auto passed = clock.now() - start;
  const auto realPassed = std::chrono::steady_clock::now() - realStart;
  EXPECT_GE(passed, 2ms);
  EXPECT_LE(passed, realPassed);
}

}  // namespace
}  // namespace halvex::soak
