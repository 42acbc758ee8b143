#include "fast_clock.h"

#include <algorithm>
#include <thread>

namespace halvex::soak {

FastClock::FastClock(std::uint32_t speedup)
    : speedup_(std::max<std::uint32_t>(speedup, 1)), origin_(std::chrono::steady_clock::now()) {}

FastClock::TimePoint FastClock::now() const {
  return origin_ + (std::chrono::steady_clock::now() - origin_) * speedup_;
}

bool FastClock::sleepFor(Duration duration) {
  // The deadline is taken on this clock, so that a wait never ends before now() has moved by `duration`
  // even when the real wait is rounded down.
  const TimePoint deadline = now() + duration;
  while (now() < deadline) {
    const Duration left = (deadline - now() + Duration(speedup_ - 1)) / speedup_;
    std::this_thread::sleep_for(left);
  }
  return true;
}

}  // namespace halvex::soak
