/*
 * Forwards the bridge's calls to the main window while it exists, and answers with an empty URL
 * and page 0 once detached. Posting and the thread check do not depend on the window.
 */
#include "host/gtk/bridge_port.h"

#include <utility>

#include "host/gtk/main_thread.h"
#include "host/gtk/main_window.h"

namespace halvex::host::gtk {

std::string BridgePort::currentUrl() const {
  return window_ ? window_->committedUrl() : std::string();
}

std::uint64_t BridgePort::currentPage() const {
  return window_ ? window_->committedPage() : 0;
}

void BridgePort::evaluateScript(std::string script) {
  if (window_) window_->evaluateScript(std::move(script));
}

void BridgePort::postToMainThread(std::function<void()> work) {
  // The qualifier picks the free function; the bare name would find this method and call itself.
  gtk::postToMainThread(std::move(work));
}

bool BridgePort::onMainThread() const {
  return gtk::onMainThread();
}

}  // namespace halvex::host::gtk
