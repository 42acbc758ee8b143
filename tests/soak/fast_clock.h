// The update task's clock for the soak run: time passes `speedup` times faster than on the steady clock.
//
// A wait of six hours takes six hours divided by `speedup` of real time, and now() advances by the same
// factor, so the task's schedule runs as over days while everything else in the process (the web view, the
// page's calls, the crash guard's window) runs in real time. Built into the soak program only.
#pragma once

#include <cstdint>
#include <memory>

#include "app/update/clock.h"

namespace halvex::soak {

class FastClock final : public app::update::Clock {
 public:
  // `speedup` is at least 1.
  explicit FastClock(std::uint32_t speedup);

  TimePoint now() const override;
  bool sleepFor(Duration duration) override;

 private:
  std::uint32_t speedup_;
  TimePoint origin_;
};

}  // namespace halvex::soak
