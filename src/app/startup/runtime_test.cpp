/*
 * Checks that detached tasks and timers both run on a thread other than the caller's. Each
 * callback hands its thread id back through a promise, and the test waits on the matching future.
 */
#include "app/startup/runtime.h"

#include <gtest/gtest.h>

#include <asio/steady_timer.hpp>
#include <chrono>
#include <future>
#include <thread>

namespace halvex::app {
namespace {

TEST(Runtime, RunsADetachedTaskOnAWorkerThread) {
  std::promise<std::thread::id> ran;
  auto future = ran.get_future();
  spawnDetached([&ran] { ran.set_value(std::this_thread::get_id()); });
  // The wait is bounded, so a task that never runs fails the test instead of hanging it.
  ASSERT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_NE(future.get(), std::this_thread::get_id());
}

TEST(Runtime, TimersOnTheRuntimeFireOffTheCallingThread) {
  asio::steady_timer timer(runtimeExecutor(), std::chrono::milliseconds(1));
  std::promise<std::thread::id> fired;
  auto future = fired.get_future();
  timer.async_wait([&fired](const std::error_code& error) {
    EXPECT_FALSE(error);
    fired.set_value(std::this_thread::get_id());
  });
  ASSERT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_NE(future.get(), std::this_thread::get_id());
}

}  // namespace
}  // namespace halvex::app
