// The web view as one page call sees it: bound to the document that made the call.
//
// Everything a call sends back later (its answer over the message handler, channel messages, scripts a
// service evaluates for it) is meant for that document. Once the web view shows another one, after a
// navigation or a reload, such scripts are dropped: the next page, of whatever origin, must not receive
// them.
#pragma once

#include <cstdint>
#include <memory>

#include "ipc/webview_port.h"

namespace halvex::ipc {

class PagePort final : public WebViewPort {
 public:
  PagePort(std::shared_ptr<WebViewPort> view, std::uint64_t page) : view_(std::move(view)), page_(page) {}

  std::string label() const override { return view_->label(); }
  std::string windowLabel() const override { return view_->windowLabel(); }
  std::string currentUrl() const override { return view_->currentUrl(); }
  std::uint64_t currentPage() const override { return view_->currentPage(); }
  std::uint64_t page() const override { return page_; }
  // Evaluates only while the web view still shows the call's page.
  void evaluateScript(std::string script) override;
  void postToMainThread(std::function<void()> work) override { view_->postToMainThread(std::move(work)); }
  bool onMainThread() const override { return view_->onMainThread(); }

 private:
  std::shared_ptr<WebViewPort> view_;
  std::uint64_t page_;
};

}  // namespace halvex::ipc
