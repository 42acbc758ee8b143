// The labels of one web view, as the capability check reads them.
//
// A web view's own label never changes; the label of the window that holds it can (a web view moved into
// another window), so that one sits behind this web view's own lock. The web view host owns one of these per
// web view and updates the window label when the web view moves. Safe to use from any thread.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace halvex::policy {

class WebviewLabels {
 public:
  WebviewLabels(std::string webviewLabel, std::string windowLabel)
      : webview_(std::move(webviewLabel)), window_(std::move(windowLabel)) {}

  const std::string& webviewLabel() const { return webview_; }

  std::string windowLabel() const {
    std::lock_guard lock(mutex_);
    return window_;
  }

  void setWindowLabel(std::string label) {
    std::lock_guard lock(mutex_);
    window_ = std::move(label);
  }

  // Runs `read(std::string_view windowLabel)` while holding the label lock and returns what it returns.
  // `read` must not take any lock that is ever held while calling into this object.
  template <class Read>
  decltype(auto) withWindowLabel(Read&& read) const {
    std::lock_guard lock(mutex_);
    return read(std::string_view(window_));
  }

 private:
  const std::string webview_;
  mutable std::mutex mutex_;
  std::string window_;
};

}  // namespace halvex::policy
