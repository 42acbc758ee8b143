// The native end of the page bridge: the entry points the web view binding calls, and dispatch.
//
// One Bridge serves every web view of the process. The binding (src/host/gtk/) forwards the two things
// the page can send: a request on the "ipc" URI scheme, and a text posted to the "ipc" script message
// handler. Both are parsed, checked (invoke key, then the access gate) and routed to the owning service's
// CommandTable; each is answered exactly once, except a call with a wrong invoke key, which is dropped
// with one line on standard error. A call belongs to the page that made it: its answers, channel messages
// and parked payloads reach no other page (see PagePort).
//
// Threads: construct on the main thread; call the entry points on the main thread. Answers may be given
// on any thread; they are handed to the main thread through WebViewPort::postToMainThread before the
// scheme completion runs or a callback script is evaluated.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "ipc/channel.h"
#include "ipc/command.h"
#include "ipc/http_headers.h"
#include "ipc/webview_port.h"
#include "url/url.h"

namespace halvex::ipc {

// A request on the "ipc" scheme, as the web view delivered it.
struct SchemeRequest {
  std::string method;  // "POST", "OPTIONS", ...
  std::string path;    // still percent-encoded, with its leading "/"
  Headers headers;
  std::string body;  // raw bytes
  // Set when the binding did not copy the request: it was over a cap of input_limits.h, or could not be
  // read. The text the page receives; nothing is dispatched.
  std::string refusal;
};

struct SchemeResponse {
  int status = 200;
  Headers headers;   // always carries "Content-Type"
  std::string body;  // raw bytes
};

// Finishes the scheme request. Called exactly once, on the main thread, possibly after the entry point
// returned. The callee owns the response.
using SchemeCompletion = std::function<void(SchemeResponse)>;

// A text posted to the "ipc" message handler, with the URL of the frame that posted (the URL of the
// document the web view shows, where the engine does not say which frame posted). The binding passes on
// only texts: a message whose body is not a string is not a call.
struct ScriptMessage {
  std::string text;
  std::string frameUrl;
  // Set, with an empty text, when the binding saw that the text is over kMaxPostedMessageBytes and did
  // not copy it.
  bool tooLarge = false;
};

// The access gate: permitted -> the grants (possibly empty), refused -> an Error whose text the page
// receives ("Command {command} not allowed by ACL"). Called on the main thread.
using AccessCheck = std::function<Result<std::shared_ptr<const Grants>>(
    const std::string& command, const std::string& windowLabel, const std::string& webviewLabel,
    const url::Url& origin)>;

// The command table of the registered service named `service` (exact match, registration order), or
// nullptr when there is none. Tables must stay valid for the life of the Bridge.
using ServiceLookup = std::function<const CommandTable*(std::string_view service)>;

struct BridgeConfig {
  std::string invokeKey;
  AccessCheck checkAccess;
  ServiceLookup findService;
  // Where the diagnostic lines go (a call dropped for a wrong key, an answer dropped because its page is
  // gone); standard error when empty.
  std::function<void(std::string_view line)> logLine;
};

class Bridge {
 public:
  explicit Bridge(BridgeConfig config);

  // Main thread. `webview` is the web view the scheme handler was created for, or null when it is gone.
  void onSchemeRequest(const std::shared_ptr<WebViewPort>& webview, const SchemeRequest& request,
                       SchemeCompletion complete);
  // Main thread. `webview` is the web view of the handler, or null when it is gone (then it is ignored).
  void onScriptMessage(const std::shared_ptr<WebViewPort>& webview, const ScriptMessage& message);
  // Main thread. `webview` has committed a new document (WebViewPort::currentPage() already tells it):
  // what earlier pages left behind goes.
  void onPageCommitted(const WebViewPort& webview);

  const std::shared_ptr<ParkedPayloads>& parked() const { return parked_; }

 private:
  struct Call;
  void dispatch(Call call);

  BridgeConfig config_;
  std::shared_ptr<ParkedPayloads> parked_;
  CommandTable channelCommands_;
  // Scheme completions of calls dropped for a wrong invoke key (see bridge.cpp).
  std::deque<SchemeCompletion> heldDrops_;
};

}  // namespace halvex::ipc
