// The web view as the bridge sees it: scripts in, custom-scheme requests and script messages out.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace halvex::host {

using Headers = std::vector<std::pair<std::string, std::string>>;

// A script added to every page at document start. The host adds them in list order.
struct InitScript {
  std::string source;
  bool mainFrameOnly = true;
};

// One request to a custom URI scheme ("ipc://localhost/<percent-encoded command>").
struct SchemeRequest {
  std::string method;  // "POST", "GET", ...
  std::string url;     // the full request URL
  std::string path;    // still percent-encoded, with its leading "/"
  Headers headers;     // as the page sent them (Origin, Content-Type, Bridge-*)
  std::string body;    // raw bytes; empty for GET
  std::string webViewLabel;
  std::string pageUrl;  // the web view's current top-level URL when the request arrived
};

struct SchemeResponse {
  int status = 200;
  Headers headers;  // must carry Content-Type; Access-Control-* as the page's CORS check needs
  std::string body;
};

// Finishes one scheme request. Call it exactly once, from any thread; the host hands the answer to the main
// thread. Dropping it unanswered answers status 500 with an empty body so the page's fetch never hangs.
using SchemeResponder = std::function<void(SchemeResponse)>;

// Main thread. Called for every request of the scheme it is registered for.
using SchemeHandler = std::function<void(SchemeRequest, SchemeResponder)>;

// A message posted by the page through `window.ipc.postMessage(text)`.
struct ScriptMessage {
  std::string body;
  std::string webViewLabel;
  std::string pageUrl;  // the top-level URL: the engine does not say which frame posted
};

// Main thread.
using MessageHandler = std::function<void(const ScriptMessage&)>;

// The exact text of the shim added as the very first script whenever the "ipc" message handler is installed.
inline constexpr const char* kIpcShimScript =
    "Object.defineProperty(window, 'ipc', { value: Object.freeze({ postMessage: function(s) { "
    "window.webkit.messageHandlers.ipc.postMessage(s) } }) });";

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
