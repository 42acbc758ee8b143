// The web view as the application sees it. The bridge reaches the same web view through its own port
// (ipc::WebViewPort), which the platform binding implements beside this interface.
#pragma once

#include <string>

namespace halvex::host {

class WebView {
 public:
  virtual ~WebView() = default;

  // Any thread; immutable after creation.
  virtual const std::string& label() const = 0;
  virtual const std::string& windowLabel() const = 0;

  // Main thread. The current top-level URL ("" before the first load starts).
  virtual std::string url() const = 0;

  // Any thread. Runs `script` in the page's main frame without waiting for a result. Before the first
  // navigation commits the script is queued and run, in order, right after that commit; later calls run at
  // once (posted to the main thread when called elsewhere).
  virtual void evaluateScript(std::string script) = 0;

  // Main thread.
  virtual void reload() = 0;
};

}  // namespace halvex::host
