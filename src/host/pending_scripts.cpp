/*
 * Flag and list change under one mutex, so a script is either in the list release() returns or
 * refused, never lost between.
 */
#include "host/pending_scripts.h"

#include <utility>

namespace halvex::host {

bool PendingScripts::queueIfPending(std::string script) {
  std::lock_guard lock(mutex_);
  if (released_) return false;
  scripts_.push_back(std::move(script));
  return true;
}

std::vector<std::string> PendingScripts::release() {
  std::lock_guard lock(mutex_);
  released_ = true;
  return std::exchange(scripts_, {});
}

}  // namespace halvex::host
