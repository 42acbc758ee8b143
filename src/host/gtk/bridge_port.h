// The web view as the bridge sees it (ipc::WebViewPort), for the GTK main window.
//
// Shared between the window and every pending answer of the bridge. The window detaches the port when it is
// destroyed; a detached port evaluates nothing and reports the labels it had.
#pragma once

#include <string>

#include "ipc/webview_port.h"

namespace halvex::host::gtk {

class GtkMainWindow;

class BridgePort final : public ipc::WebViewPort {
 public:
  BridgePort(GtkMainWindow* window, std::string label) : window_(window), label_(std::move(label)) {}

  // Main thread.
  void detach() { window_ = nullptr; }

  std::string label() const override { return label_; }
  std::string windowLabel() const override { return label_; }
  std::string currentUrl() const override;
  std::uint64_t currentPage() const override;
  void evaluateScript(std::string script) override;
  void postToMainThread(std::function<void()> work) override;
  bool onMainThread() const override;

 private:
  GtkMainWindow* window_;  // main thread only; null once the window is gone
  std::string label_;
};

}  // namespace halvex::host::gtk
