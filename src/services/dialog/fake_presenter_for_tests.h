// A presenter and main-thread queue for tests: dialogs are recorded, and the test answers them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "services/dialog/dialogs.h"

namespace halvex::dialog::testing {

// How long a test waits for work or an answer that must come: far beyond any real delay, so that a missing
// one fails the test with a message instead of hanging it. GoogleTest reports the exception as the failure.
inline constexpr std::chrono::seconds kAnswerDeadline{30};

class FakeLoop {
 public:
  // The queue's "main thread" is the thread that made the loop.
  DialogEnvironment environment(std::string packageName = "Halvex") {
    return {[this](std::function<void()> work) { post(std::move(work)); }, std::this_thread::get_id(),
            std::move(packageName)};
  }
  void post(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
    posted_.notify_all();
  }
  // Runs queued work until `count` items have run; waits up to kAnswerDeadline for each to arrive.
  void runPosted(std::size_t count = 1) {
    for (std::size_t i = 0; i < count; ++i) {
      std::function<void()> work;
      {
        std::unique_lock lock(mutex_);
        if (!posted_.wait_for(lock, kAnswerDeadline, [&] { return !queue_.empty(); }))
          throw std::runtime_error("no main-thread work was posted within the deadline");
        work = std::move(queue_.front());
        queue_.pop_front();
      }
      work();
    }
  }
  // Drops queued work unrun, as the real loop does once it has ended.
  void dropPosted() {
    std::lock_guard lock(mutex_);
    queue_.clear();
  }

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> queue_;
};

class FakePresenter final : public Presenter {
 public:
  void showMessage(const MessagePresentation& message,
                   std::function<void(std::optional<std::size_t>)> done) override {
    messages.push_back(message);
    messageDone = std::move(done);
  }
  void showFileDialog(const FileRequest& request, std::function<void(ChosenPaths)> done) override {
    files.push_back(request);
    fileDone = std::move(done);
  }

  std::vector<MessagePresentation> messages;
  std::function<void(std::optional<std::size_t>)> messageDone;
  std::vector<FileRequest> files;
  std::function<void(ChosenPaths)> fileDone;
};

// Collects one answer delivered on another thread.
template <class T>
class Delivered {
 public:
  std::function<void(T)> callback() {
    return [this](T value) {
      std::lock_guard lock(mutex_);
      value_ = std::move(value);
      thread_ = std::this_thread::get_id();
      arrived_.notify_all();
    };
  }
  T wait() {
    std::unique_lock lock(mutex_);
    if (!arrived_.wait_for(lock, kAnswerDeadline, [&] { return value_.has_value(); }))
      throw std::runtime_error("no answer was delivered within the deadline");
    return *value_;
  }
  std::thread::id thread() {
    std::lock_guard lock(mutex_);
    return thread_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::optional<T> value_;
  std::thread::id thread_;
};

}  // namespace halvex::dialog::testing
