// The event loop of the restart and first-start probes: the thread that made it runs posted work until
// exit() is called, as the application's main loop does. Test programs only.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "host/event_loop.h"

namespace halvex::updater::testing {

class ProbeLoop final : public halvex::host::EventLoop {
 public:
  void post(std::function<void()> fn) override {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(fn));
    ready_.notify_one();
  }
  void exit(int status) override {
    post([this, status] { status_ = status; });
  }
  bool onMainThread() const override { return std::this_thread::get_id() == mainThread_; }

  int run() {
    for (;;) {
      std::function<void()> fn;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return !queue_.empty(); });
        fn = std::move(queue_.front());
        queue_.pop_front();
      }
      fn();
      if (status_) return *status_;
    }
  }

 private:
  std::thread::id mainThread_ = std::this_thread::get_id();
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
  std::optional<int> status_;
};

}  // namespace halvex::updater::testing
