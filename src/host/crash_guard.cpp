/*
 * Counts the reloads granted within a sliding time window, and words the message for a refusal.
 */
#include "host/crash_guard.h"

namespace halvex::host {

bool CrashGuard::shouldReload(Clock::time_point now) {
  while (!reloads_.empty() && now - reloads_.front() >= window_) reloads_.pop_front();
  // A refused crash is not recorded, so refusals never lengthen the wait.
  if (reloads_.size() >= maxReloads_) return false;
  reloads_.push_back(now);
  return true;
}

std::string crashLoopLine(ContentProcessEnd end) {
  const char* how =
      end == ContentProcessEnd::ExceededMemoryLimit ? "it exceeded its memory limit" : "it crashed";
  return std::string("The page's content process keeps ending (") + how +
         "); the page is not reloaded again.";
}

}  // namespace halvex::host
