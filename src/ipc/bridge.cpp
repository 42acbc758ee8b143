#include "ipc/bridge.h"

#include <cstdio>
#include <exception>

#include "ipc/answers.h"
#include "ipc/input_limits.h"
#include "ipc/invoke_key.h"
#include "ipc/log_text.h"
#include "ipc/page_port.h"
#include "ipc/posted_message.h"
#include "ipc/scheme_request.h"
#include "ipc/utf8.h"

namespace halvex::ipc {
namespace {

constexpr std::string_view kServicePrefix = "plugin:";
// Calls dropped for a wrong key keep their scheme completion so the page's fetch stays pending; the
// oldest are released past this many, so a page that keeps sending wrong keys cannot grow memory forever.
constexpr std::size_t kMaxHeldDrops = 256;
// What the wrong-key line shows of the command and the key received: enough to recognise them (a key has
// 20 characters), never all of a text the page chose.
constexpr std::size_t kLoggedCommandBytes = 96;
constexpr std::size_t kLoggedKeyBytes = 32;

void writeStandardError(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

std::string droppedCallLine(std::string_view command, std::string_view key) {
  return "[halvex ipc] dropped a call to " + quotedPrefix(command, kLoggedCommandBytes) +
         " with an invoke key that does not match this process's key: received " +
         quotedPrefix(key, kLoggedKeyBytes);
}

std::string jsonString(std::string_view text) {
  return Json(toValidUtf8(text)).dump();
}

}  // namespace

// One parsed call on its way through dispatch; `reply` hands an answer back over its transport.
struct Bridge::Call : ParsedCall {
  // Bound to the page that made the call.
  std::shared_ptr<WebViewPort> webview;
  Responder::Deliver reply;
  // Set for a scheme call: kept unanswered when the call is dropped for a wrong key.
  SchemeCompletion heldCompletion;
};

Bridge::Bridge(BridgeConfig config)
    : config_(std::move(config)),
      parked_(std::make_shared<ParkedPayloads>()),
      channelCommands_(channelCommands(parked_)) {
  if (!config_.logLine) config_.logLine = writeStandardError;
}

namespace {

// Runs `deliver` on the main thread: at once when already there, else posted.
void onMain(const std::shared_ptr<WebViewPort>& webview, std::function<void()> work) {
  if (webview->onMainThread()) {
    work();
  } else {
    webview->postToMainThread(std::move(work));
  }
}

}  // namespace

void Bridge::onSchemeRequest(const std::shared_ptr<WebViewPort>& webview, const SchemeRequest& request,
                             SchemeCompletion complete) {
  if (request.method == "OPTIONS") return complete(schemeOptions());
  if (request.method != "POST") return complete(schemeFailure(405, "only POST and OPTIONS are allowed"));
  if (!webview) return complete(schemeFailure(500, "failed to acquire webview reference"));
  if (!request.refusal.empty()) return complete(schemeFailure(500, request.refusal));
  if (request.body.size() > kMaxRequestBodyBytes) return complete(schemeFailure(500, requestBodyTooLarge()));

  Result<ParsedCall> parsed = parseSchemeRequest(request);
  if (!parsed) return complete(schemeFailure(500, parsed.error().message));

  Call call{std::move(parsed).value(), std::make_shared<PagePort>(webview, webview->currentPage()), nullptr,
            complete};
  call.reply = [webview, complete = std::move(complete)](const Answer& answer) {
    // The response is built on the answering thread; only finishing the request needs the main thread.
    auto response = std::make_shared<SchemeResponse>(schemeAnswer(answer));
    onMain(webview, [complete, response] { complete(std::move(*response)); });
  };
  dispatch(std::move(call));
}

void Bridge::onScriptMessage(const std::shared_ptr<WebViewPort>& webview, const ScriptMessage& message) {
  if (!webview) return;
  // Only the page is told: without reading the text there is no callback to answer.
  if (message.tooLarge || message.text.size() > kMaxPostedMessageBytes) {
    webview->evaluateScript("console.error(" + jsonString(postedMessageTooLarge()) + ")");
    return;
  }
  if (!isValidUtf8(message.text) || !isValidUtf8(message.frameUrl)) return;

  Result<PostedMessageHead> head = readPostedMessageHead(message.text);
  if (!head) {
    webview->evaluateScript("console.error(" + jsonString(head.error().message) + ")");
    return;
  }
  // Before anything of the payload is built: a text of tens of megabytes from a caller without the key
  // costs one reading of it and no more.
  if (!sameInvokeKey(head->invokeKey, config_.invokeKey)) {
    config_.logLine(droppedCallLine(head->cmd, head->invokeKey));
    return;
  }

  Call call;
  call.command = std::move(head->cmd);
  call.callback = head->callback;
  call.error = head->error;
  call.invokeKey = std::move(head->invokeKey);
  call.webview = std::make_shared<PagePort>(webview, webview->currentPage());
  call.reply = [page = call.webview, resultId = call.callback, errorId = call.error,
                command = quotedPrefix(call.command, kLoggedCommandBytes),
                logLine = config_.logLine](const Answer& answer) {
    auto script = std::make_shared<std::string>(callbackScript(resultId, errorId, answer));
    onMain(page, [page, script, command, logLine] {
      // The answer is the calling page's: a page that has replaced it, of whatever origin, must not get
      // it, not even as a callback id it does not know.
      if (page->page() != page->currentPage()) {
        logLine("[halvex ipc] dropped the answer to " + command + ": the page that made the call is gone");
        return;
      }
      page->evaluateScript(std::move(*script));
    });
  };

  // The caller has the key and an error id to hear from: a payload over the budget is refused to it.
  Result<PostedMessageBody> body = readPostedMessageBody(message.text);
  if (!body) return call.reply(Answer::error(body.error().message));
  call.body = std::move(body->payload);
  call.headers = std::move(body->headers);

  Result<url::Url> origin = url::parse(message.frameUrl);
  if (!origin) {
    // Without a page URL nothing can be said about the caller; refuse rather than leave the call pending.
    return call.reply(Answer::error("the calling page has no valid URL"));
  }
  call.origin = std::move(*origin);
  dispatch(std::move(call));
}

void Bridge::onPageCommitted(const WebViewPort& webview) {
  parked_->keepOnly(webview.label(), webview.currentPage());
}

void Bridge::dispatch(Call call) {
  if (!sameInvokeKey(call.invokeKey, config_.invokeKey)) {
    config_.logLine(droppedCallLine(call.command, call.invokeKey));
    if (call.heldCompletion) {
      heldDrops_.push_back(std::move(call.heldCompletion));
      if (heldDrops_.size() > kMaxHeldDrops) heldDrops_.pop_front();
    }
    return;
  }
  call.heldCompletion = nullptr;

  const std::string windowLabel = call.webview->windowLabel();
  const std::string webviewLabel = call.webview->label();
  Responder responder(call.command, call.reply);

  Result<std::shared_ptr<const Grants>> access =
      config_.checkAccess(call.command, windowLabel, webviewLabel, call.origin);
  if (!access) return responder.reject(access.error());

  Request request;
  request.command = call.command;
  const CommandTable* table = nullptr;
  if (std::string_view name = call.command; name.starts_with(kServicePrefix)) {
    name.remove_prefix(kServicePrefix.size());
    std::size_t bar = name.find('|');
    std::string_view service = name.substr(0, bar);
    std::string_view command;
    if (bar != std::string_view::npos) {
      command = name.substr(bar + 1);
      command = command.substr(0, command.find('|'));
    }
    table = config_.findService ? config_.findService(service) : nullptr;
    if (!table && service == kChannelService) table = &channelCommands_;
    if (!table) return responder.reject("plugin " + std::string(service) + " not found");
    request.shortCommand = std::string(command);
  } else {
    // This application registers no command handler of its own.
    return responder.reject("Command " + call.command + " not found");
  }

  const Handler* handler = table->find(request.shortCommand);
  if (!handler) return responder.reject("Command " + request.shortCommand + " not found");

  request.body = std::move(call.body);
  request.headers = std::move(call.headers);
  request.grants = std::move(*access);
  request.webviewLabel = webviewLabel;
  request.windowLabel = windowLabel;
  request.webview = call.webview;
  request.parked = parked_;
  try {
    (*handler)(std::move(request), responder);
  } catch (const std::exception& e) {
    responder.reject(std::string(e.what()));
  } catch (...) {
    responder.reject("command " + call.command + " failed");
  }
}

}  // namespace halvex::ipc
