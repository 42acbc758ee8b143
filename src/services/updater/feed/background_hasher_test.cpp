/*
 * Checks both ways a hasher can end: drain() must deliver every published byte, and destruction
 * must drop what has not been started yet still wait for the running call. The second test holds
 * the consumer inside its callback to fix the order of events between the threads.
 */
#include "services/updater/feed/background_hasher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

namespace halvex::updater {
namespace {

TEST(BackgroundHasher, every_published_byte_is_consumed_once_and_in_order_before_drain_returns) {
  std::vector<std::uint8_t> buffer(1 << 20);
  std::iota(buffer.begin(), buffer.end(), std::uint8_t{0});
  std::vector<std::uint8_t> consumed;
  BackgroundHasher hasher(buffer.data(), [&](std::span<const std::uint8_t> range) {
    consumed.insert(consumed.end(), range.begin(), range.end());
  });
  for (std::size_t size = 0; size < buffer.size();) {
    // Sizes grow as 1, 2, 3, 5, 7, 10 and so on, capped at the buffer's end, so both tiny and
    // large ranges are published.
    size = std::min(buffer.size(), size + 1 + size / 3);
    hasher.publish(size);
  }
  hasher.drain();
  // Reading without a lock is fine here because drain() has joined the thread that fills the
  // vector.
  EXPECT_EQ(consumed, buffer);
}

TEST(BackgroundHasher, destruction_without_drain_hashes_no_more_and_returns_only_after_the_last_call) {
  std::vector<std::uint8_t> buffer(4096);
  std::mutex mutex;
  std::condition_variable changed;
  bool entered = false;
  bool released = false;
  bool destroyed = false;
  std::vector<std::size_t> calls;
  bool calledAfterDestruction = false;
  auto hasher = std::make_unique<BackgroundHasher>(buffer.data(), [&](std::span<const std::uint8_t> range) {
    std::unique_lock lock(mutex);
    calls.push_back(range.size());
    entered = true;
    changed.notify_all();
    changed.wait(lock, [&] { return released; });
    calledAfterDestruction = calledAfterDestruction || destroyed;
  });
  hasher->publish(1024);
  {
    std::unique_lock lock(mutex);
    // Waiting until the consumer is entered keeps the first range at 1024 bytes; a later publish
    // could otherwise merge into it.
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return entered; }));
  }
  // Published while the first range is being hashed: abandoned by the destructor.
  hasher->publish(4096);
  // The reset blocks until the callback is released, so it needs a thread of its own.
  std::thread destroyer([&] {
    hasher.reset();
    std::lock_guard lock(mutex);
    destroyed = true;
    changed.notify_all();
  });
  {
    // A destructor that does not wait for the running call returns now; ours cannot until it is released.
    std::unique_lock lock(mutex);
    // The wait also gives the destructor time to mark the remaining 3072 bytes as abandoned before
    // the callback goes on.
    EXPECT_FALSE(changed.wait_for(lock, std::chrono::milliseconds(200), [&] { return destroyed; }));
    released = true;
    changed.notify_all();
  }
  destroyer.join();
  EXPECT_TRUE(destroyed);
  EXPECT_FALSE(calledAfterDestruction);
  EXPECT_EQ(calls, std::vector<std::size_t>{1024});
}

}  // namespace
}  // namespace halvex::updater
