// Decides whether the web view reloads after its content process died.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>

namespace halvex::host {

// Reloading after a crash is right for a one-off failure, but a page that kills its content process on
// every load would otherwise reload forever and burn the CPU. The guard allows `maxReloads` reloads within
// any `window` of time and refuses the rest until older crashes have left the window.
class CrashGuard {
 public:
  using Clock = std::chrono::steady_clock;

  CrashGuard(std::size_t maxReloads, Clock::duration window) : maxReloads_(maxReloads), window_(window) {}

  // Records a crash at `now`; true when the page should be reloaded.
  bool shouldReload(Clock::time_point now);

 private:
  std::size_t maxReloads_;
  Clock::duration window_;
  std::deque<Clock::time_point> reloads_;
};

// How the page's content process ended, as far as the guard's line tells the user.
enum class ContentProcessEnd { Crashed, ExceededMemoryLimit };

// The one line written when the guard refuses a reload, naming how the process ended this last time.
std::string crashLoopLine(ContentProcessEnd end);

}  // namespace halvex::host
