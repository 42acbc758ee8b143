/*
 * Two tests of handing a growing buffer to the hasher's consumer callback: a drained run must
 * equal the whole buffer, and one destroyed without a drain may fall short of what was published
 * but not exceed it.
 */
#include "services/updater/background_hasher.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace halvex::updater {
namespace {

TEST(BackgroundHasher, every_published_byte_is_consumed_once_and_in_order_before_drain_returns) {
  std::vector<std::uint8_t> buffer(1 << 20);
  std::iota(buffer.begin(), buffer.end(), std::uint8_t{0});
  // The callback appends without a lock, so this vector may be read only after drain has returned.
  std::vector<std::uint8_t> consumed;
  BackgroundHasher hasher(buffer.data(), [&](std::span<const std::uint8_t> range) {
    consumed.insert(consumed.end(), range.begin(), range.end());
  });
  // publish takes the total so far, not the new part: the sizes run 1, 2, 3, 5, 7, 10 and so on,
  // capped at the buffer's end.
  for (std::size_t size = 0; size < buffer.size();) {
    size = std::min(buffer.size(), size + 1 + size / 3);
    hasher.publish(size);
  }
  hasher.drain();
  EXPECT_EQ(consumed, buffer);
}

TEST(BackgroundHasher, destruction_without_drain_stops_the_thread_and_calls_nothing_afterwards) {
  std::vector<std::uint8_t> buffer(4096);
  std::size_t consumed = 0;
  {
    BackgroundHasher hasher(buffer.data(),
                            [&](std::span<const std::uint8_t> range) { consumed += range.size(); });
    hasher.publish(1024);
  }
  EXPECT_LE(consumed, 1024u);
}

}  // namespace
}  // namespace halvex::updater
