// The web view as the command transport sees it: a neutral port implemented by the platform binding
// (src/host/gtk/), and by a fake in unit tests.
//
// Ownership: the binding creates one port per web view and hands it out as a shared_ptr. Pending answers
// and channels keep the port alive, so a port may outlive its native web view: once the web view is gone,
// evaluateScript() does nothing, and postToMainThread() still runs (or, after the event loop ended,
// silently drops) the work.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace halvex::ipc {

class WebViewPort {
 public:
  virtual ~WebViewPort() = default;

  // Main thread only. The web view's label ("main" for the main window's web view).
  virtual std::string label() const = 0;
  // Main thread only. The label of the window that currently holds the web view.
  virtual std::string windowLabel() const = 0;
  // Main thread only. The URL of the document the web view shows (empty before the first one). The
  // message handler does not say which frame posted, so this is the origin of every message-handler call.
  virtual std::string currentUrl() const = 0;
  // Main thread only. The number of the document the web view shows: 0 before the first one, and a new
  // number whenever the main frame commits another (a navigation or a reload, not a same-document one).
  virtual std::uint64_t currentPage() const = 0;
  // Main thread only. The page this port speaks for: the one shown now, unless the port is bound to the
  // page of one call (PagePort).
  virtual std::uint64_t page() const { return currentPage(); }
  // Main thread only. Evaluates `script` in the page's main frame, fire and forget. Scripts evaluated
  // before the first navigation commit are queued by the binding and run, in order, after it.
  virtual void evaluateScript(std::string script) = 0;

  // Any thread. Runs `work` later on the main thread, in posting order; never inline.
  virtual void postToMainThread(std::function<void()> work) = 0;
  // Any thread. True on the main thread (answers given there are delivered without a detour).
  virtual bool onMainThread() const = 0;
};

}  // namespace halvex::ipc
