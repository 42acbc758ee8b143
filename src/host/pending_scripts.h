// The web view's queue of scripts evaluated before its first navigation has committed.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace halvex::host {

// Thread-safe. Until release() the queue keeps scripts; release() hands them over once, in order, and from
// then on every script is to be run at once.
class PendingScripts {
 public:
  // True when the script was queued; false when the queue is gone and the caller must run it now.
  bool queueIfPending(std::string script);

  // Hands over every queued script in queue order and removes the queue for good. Later calls return none.
  std::vector<std::string> release();

 private:
  std::mutex mutex_;
  bool released_ = false;
  std::vector<std::string> scripts_;
};

}  // namespace halvex::host
