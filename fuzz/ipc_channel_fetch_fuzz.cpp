// Feeds arbitrary bytes through the channel path a page drives: a command that opens the channel the page
// named and sends it a message large enough to be parked, then the page's fetch of a parked payload with a
// data id header of its choosing. The input is "channel value \0 data id header \0 payload".
//
// Besides crashes and sanitizer reports it checks that every call is answered exactly once, that a fetch
// returns a parked payload unchanged, and that a payload is handed out only once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ipc/bridge.h"
#include "ipc/channel.h"
#include "ipc/command_args.h"
#include "ipc/fake_webview_for_tests.h"

namespace {

using namespace halvex::ipc;

constexpr const char* kKey = "abcdeABCDE0123456789";

std::string_view nextPart(std::string_view& rest) {
  const std::size_t end = rest.find('\0');
  const std::string_view part = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return part;
}

SchemeRequest post(std::string path, std::string body) {
  SchemeRequest request;
  request.method = "POST";
  request.path = std::move(path);
  request.headers = {{"Content-Type", "application/json"},
                     {"Bridge-Invoke-Key", kKey},
                     {"Origin", "https://work.example"},
                     {"Bridge-Callback", "1"},
                     {"Bridge-Error", "2"}};
  request.body = std::move(body);
  return request;
}

struct StreamArgs {
  std::optional<Channel> onMessage;  // always there once decoded: the argument is required
  static ArgFields<StreamArgs> fields() { return {arg(&StreamArgs::onMessage, "onMessage", channelType())}; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const std::string channelValue(nextPart(rest));
  const std::string idHeader(nextPart(rest));
  // Padded to the raw-message limit, so that every payload takes the fetch path.
  std::string payload(rest);
  payload.resize(payload.size() + kInlineBytesLimit, '.');

  CommandTable service;
  service.add("stream", [&payload](Request request, Responder responder) {
    auto args = decodeArgs(StreamArgs::fields(), request);
    if (!args) return responder.reject(args.error());
    const auto& channel = args->onMessage;
    channel->sendBytes(Bytes(payload.begin(), payload.end()));
    channel->send(Json(std::string(kInlineJsonLimit, 'j') + payload.substr(0, payload.size() / 2)));
    channel->end();
    responder.resolve(nullptr);
  });
  BridgeConfig config;
  config.invokeKey = kKey;
  config.checkAccess = [](const std::string&, const std::string&, const std::string&,
                          const halvex::url::Url&) -> halvex::Result<std::shared_ptr<const Grants>> {
    return std::shared_ptr<const Grants>();
  };
  config.findService = [&service](std::string_view name) -> const CommandTable* {
    return name == "svc" ? &service : nullptr;
  };
  config.logLine = [](std::string_view) {};
  Bridge bridge(std::move(config));
  auto view = std::make_shared<testing::FakeWebView>();

  auto send = [&](SchemeRequest request) {
    int answers = 0;
    SchemeResponse last;
    bridge.onSchemeRequest(view, std::move(request), [&](SchemeResponse response) {
      ++answers;
      last = std::move(response);
    });
    view->runPosted();
    if (answers != 1) std::abort();
    return last;
  };

  const Json args{{"onMessage", channelValue}};
  send(post("/plugin%3Asvc%7Cstream", args.dump(-1, ' ', false, Json::error_handler_t::replace)));

  // The page's fetch with the header as given, then of each payload the command may have parked.
  SchemeRequest fetch = post("/plugin%3A__BRIDGE_CHANNEL__%7Cfetch", "null");
  fetch.headers.set(std::string(kChannelIdHeader), idHeader);
  send(fetch);
  for (std::uint32_t id = 0; id < 2; ++id) {
    fetch.headers.set(std::string(kChannelIdHeader), std::to_string(id));
    SchemeResponse first = send(fetch);
    if (id == 0 && first.status == 200 && first.body != payload && first.body != R"("data not found")") {
      std::abort();
    }
    if (send(fetch).body != R"("data not found")") std::abort();
  }
  return 0;
}
