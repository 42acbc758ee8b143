// A WebViewPort for unit tests: records evaluated scripts and keeps posted work until the test runs it,
// standing in for the main loop. The thread that created it counts as the main thread.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ipc/webview_port.h"

namespace halvex::ipc::testing {

class FakeWebView : public WebViewPort {
 public:
  // The web view and its window have labels of their own, so that code which takes one for the other fails.
  explicit FakeWebView(std::string url = "https://work.example/app", std::string label = "content",
                       std::string window = "main")
      : url_(std::move(url)), label_(std::move(label)), window_(std::move(window)) {}

  std::string label() const override { return label_; }
  std::string windowLabel() const override { return window_; }
  std::string currentUrl() const override { return url_; }
  std::uint64_t currentPage() const override { return page_; }
  void evaluateScript(std::string script) override {
    std::lock_guard lock(mutex_);
    scripts_.push_back(std::move(script));
  }
  void postToMainThread(std::function<void()> work) override {
    std::lock_guard lock(mutex_);
    posted_.push_back(std::move(work));
  }
  bool onMainThread() const override { return std::this_thread::get_id() == mainThread_; }

  // Runs posted work, as the main loop would, until none is left; returns how many ran.
  int runPosted() {
    int ran = 0;
    for (;;) {
      std::function<void()> work;
      {
        std::lock_guard lock(mutex_);
        if (posted_.empty()) return ran;
        work = std::move(posted_.front());
        posted_.pop_front();
      }
      work();
      ++ran;
    }
  }
  // Posted work usually holds its web view: a test that leaves work queued drops it here, or the fake would
  // keep itself alive.
  void dropPosted() {
    std::deque<std::function<void()>> dropped;
    std::lock_guard lock(mutex_);
    dropped.swap(posted_);
  }
  std::vector<std::string> scripts() const {
    std::lock_guard lock(mutex_);
    return scripts_;
  }
  std::string lastScript() const {
    std::lock_guard lock(mutex_);
    return scripts_.empty() ? std::string() : scripts_.back();
  }
  // The web view now shows another document at `url`.
  void commit(std::string url) {
    url_ = std::move(url);
    ++page_;
  }
  void clearScripts() {
    std::lock_guard lock(mutex_);
    scripts_.clear();
  }

 private:
  std::string url_, label_, window_;
  std::uint64_t page_ = 1;
  std::thread::id mainThread_ = std::this_thread::get_id();
  mutable std::mutex mutex_;
  std::vector<std::string> scripts_;
  std::deque<std::function<void()>> posted_;
};

}  // namespace halvex::ipc::testing
