#include "app/update/clock.h"

#include <thread>

namespace halvex::app::update {
namespace {

class SteadyClock final : public Clock {
 public:
  TimePoint now() const override { return std::chrono::steady_clock::now(); }

  bool sleepFor(Duration duration) override {
    // sleep_for may wake early on a signal; sleeping until a steady deadline keeps the whole wait.
    const TimePoint deadline = now() + duration;
    while (now() < deadline) std::this_thread::sleep_until(deadline);
    return true;
  }
};

}  // namespace

std::shared_ptr<Clock> steadyClock() {
  return std::make_shared<SteadyClock>();
}

}  // namespace halvex::app::update
