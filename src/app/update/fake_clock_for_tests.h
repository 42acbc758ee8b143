// A clock for tests of the update task: virtual time in which every wait passes at once.
#pragma once

#include <chrono>

#include "app/update/clock.h"

namespace halvex::app::update::testing {

// Stops the task at the first wait that would end past `horizon`.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(Duration horizon) : horizon_(horizon) {}

  TimePoint now() const override { return TimePoint() + elapsed_; }
  bool sleepFor(Duration duration) override {
    if (elapsed_ + duration > horizon_) return false;
    elapsed_ += duration;
    return true;
  }
  std::chrono::seconds elapsed() const { return std::chrono::duration_cast<std::chrono::seconds>(elapsed_); }

 private:
  Duration horizon_;
  Duration elapsed_{};
};

}  // namespace halvex::app::update::testing
