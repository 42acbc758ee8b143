// The main thread's event loop as the rest of the program sees it.
#pragma once

#include <functional>

namespace halvex::host {

class EventLoop {
 public:
  virtual ~EventLoop() = default;

  // Any thread. Queues `fn` to run once on the main thread, in posting order. Never runs it inline, so a
  // caller may hold its own locks while posting. Work posted after the loop has ended is dropped.
  virtual void post(std::function<void()> fn) = 0;

  // Any thread. Ends the loop; `Host::run` then returns `status`. Windows are closed without asking the page.
  virtual void exit(int status) = 0;

  // Any thread. True when called on the thread that runs the loop.
  virtual bool onMainThread() const = 0;
};

}  // namespace halvex::host
