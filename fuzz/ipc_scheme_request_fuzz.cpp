// Feeds arbitrary scheme requests through the bridge: parsing, dispatch and answering. Every request must
// be answered exactly once (or held, for a wrong key), and nothing may crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "ipc/bridge.h"
#include "ipc/fake_webview_for_tests.h"
#include "ipc/scheme_request.h"

namespace {

using namespace halvex::ipc;

constexpr const char* kKey = "abcdeABCDE0123456789";

// Splits the input into fields at NUL bytes: method, path, then header name/value pairs, the last field
// being the body.
std::vector<std::string> fields(const uint8_t* data, size_t size) {
  std::vector<std::string> out(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && out.size() < 16) {
      out.emplace_back();
    } else {
      out.back() += static_cast<char>(data[i]);
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CommandTable table = [] {
    CommandTable t;
    t.add("echo", [](Request request, Responder responder) {
      if (auto* json = std::get_if<Json>(&request.body)) return responder.resolve(*json);
      responder.resolveBytes(std::get<Bytes>(request.body));
    });
    return t;
  }();
  BridgeConfig config;
  config.invokeKey = kKey;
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

  std::vector<std::string> parts = fields(data, size);
  SchemeRequest request;
  request.method = parts.size() > 1 ? parts[0] : "POST";
  request.path = parts.size() > 2 ? parts[1] : "/plugin:svc|echo";
  request.headers = {{"Bridge-Invoke-Key", kKey}, {"Origin", "https://work.example"}};
  for (size_t i = 2; i + 2 < parts.size(); i += 2) request.headers.set(parts[i], parts[i + 1]);
  request.body = parts.back();

  // Also drive the parser on its own, as the input describes it.
  (void)parseSchemeRequest(request);

  int answers = 0;
  bridge.onSchemeRequest(view, request, [&](SchemeResponse) { ++answers; });
  view->runPosted();
  bool wrongKey = request.headers.get("Bridge-Invoke-Key") != kKey;
  if (answers > 1 || (answers == 0 && !wrongKey)) std::abort();
  return 0;
}
