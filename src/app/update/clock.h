// The update task's sense of time: how long it has run, and its waits between cycles.
//
// The program uses the steady clock, so that a change of the wall-clock time neither shortens nor stretches
// a wait; tests inject a clock whose waits pass at once, so every branch of the schedule runs in
// milliseconds.
#pragma once

#include <chrono>
#include <memory>

namespace halvex::app::update {

class Clock {
 public:
  using Duration = std::chrono::steady_clock::duration;
  using TimePoint = std::chrono::steady_clock::time_point;

  virtual ~Clock() = default;

  virtual TimePoint now() const = 0;
  // Blocks the calling thread for `duration`. False when the clock has stopped and the task is to end,
  // which only test clocks do; the program's clock always returns true.
  virtual bool sleepFor(Duration duration) = 0;
};

// The program's clock: the steady clock, and plain sleeps of the calling thread.
std::shared_ptr<Clock> steadyClock();

}  // namespace halvex::app::update
