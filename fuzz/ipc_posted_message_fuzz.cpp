// Feeds arbitrary texts to the message handler: the decoder must never crash, every message whose head
// decodes with the right key must be answered exactly once by a callback script, and one with another key
// never. A text that is not UTF-8 (which the web view never posts) is dropped before its head is read, so it
// is never answered either.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "ipc/bridge.h"
#include "ipc/fake_webview_for_tests.h"
#include "ipc/posted_message.h"
#include "ipc/utf8.h"

using namespace halvex::ipc;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CommandTable table = [] {
    CommandTable t;
    t.add("echo", [](Request request, Responder responder) {
      if (auto* bytes = std::get_if<Bytes>(&request.body)) return responder.resolveBytes(std::move(*bytes));
      responder.resolve(std::get<Json>(request.body));
    });
    return t;
  }();
  std::string text(reinterpret_cast<const char*>(data), size);
  halvex::Result<PostedMessageHead> head = readPostedMessageHead(text);

  BridgeConfig config;
  config.invokeKey = "k";
  config.checkAccess = [](const std::string&, const std::string&, const std::string&,
                          const halvex::url::Url&) -> halvex::Result<std::shared_ptr<const Grants>> {
    return std::shared_ptr<const Grants>();
  };
  config.findService = [](std::string_view name) -> const CommandTable* {
    return name == "svc" ? &table : nullptr;
  };
  config.logLine = [](std::string_view) {};
  Bridge bridge(std::move(config));
  auto view = std::make_shared<testing::FakeWebView>();
  bridge.onScriptMessage(view, {text, "https://work.example/app"});
  view->runPosted();

  size_t scripts = view->scripts().size();
  if (scripts > 1) std::abort();
  if (!isValidUtf8(text)) {
    if (scripts != 0) std::abort();
    return 0;
  }
  if (head.ok() && head->invokeKey == "k" && scripts != 1) std::abort();
  if (head.ok() && head->invokeKey != "k" && scripts != 0) std::abort();
  return 0;
}
