// The native share of a page call's round trip, over each transport, against a floor that answers at
// once with no parsing, policy or dispatch; and the native side of a 10 MiB channel payload.
//
// The page-visible round trip adds the web view's own cost (about 450 µs per call over the scheme and
// 230 µs over the message handler on the reference machine): the ratio of floor to full path there is
// (engine + floor) / (engine + full), which these figures bound from below.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/policy/built_in_policy.h"
#include "app/policy/custom_protocols.h"
#include "app/policy/webview_labels.h"
#include "ipc/answers.h"
#include "ipc/bridge.h"
#include "ipc/channel.h"
#include "ipc/fake_webview_for_tests.h"
#include "scheme_call.h"

namespace {

using namespace halvex;
using namespace halvex::ipc;

using bench::kInvokeKey;

struct Fixture {
  Fixture() {
    notification.add("is_permission_granted", [](Request, Responder responder) { responder.resolve(true); });
    BridgeConfig config;
    config.invokeKey = kInvokeKey;
    config.checkAccess = [this](const std::string& command, const std::string& window,
                                const std::string& webview,
                                const url::Url& origin) -> Result<std::shared_ptr<const Grants>> {
      const policy::WebviewLabels caller(webview, window);
      return policy->checkCall(command, caller, origin, protocols);
    };
    config.findService = [this](std::string_view name) -> const CommandTable* {
      return name == "notification" ? &notification : nullptr;
    };
    bridge = std::make_shared<Bridge>(std::move(config));
  }

  Result<policy::CapabilityPolicy> policy = policy::buildCapabilityPolicy("127.0.0.1:18443");
  policy::CustomProtocolRegistry protocols;
  CommandTable notification;
  std::shared_ptr<Bridge> bridge;
  std::shared_ptr<testing::FakeWebView> view =
      std::make_shared<testing::FakeWebView>("https://127.0.0.1:18443/app");
};

SchemeRequest schemeCall() {
  return bench::schemeCall("/plugin%3Anotification%7Cis_permission_granted", "{}");
}

void BM_SchemeFloor(benchmark::State& state) {
  for (auto _ : state) {
    SchemeRequest request = schemeCall();
    SchemeResponse response;
    response.status = 200;
    response.headers = {{"Content-Type", "application/json"}, {"Access-Control-Allow-Origin", "*"}};
    response.body = "true";
    benchmark::DoNotOptimize(request);
    benchmark::DoNotOptimize(response);
  }
}
BENCHMARK(BM_SchemeFloor);

void BM_SchemeCall(benchmark::State& state) {
  Fixture f;
  if (!f.policy) return state.SkipWithError(f.policy.error().message.c_str());
  int answered = 0;
  for (auto _ : state) {
    f.bridge->onSchemeRequest(f.view, schemeCall(), [&](const SchemeResponse& response) {
      answered += response.status == 200 && response.body.compare("true") == 0;
    });
  }
  if (answered != state.iterations()) state.SkipWithError("a call was not answered with true");
}
BENCHMARK(BM_SchemeCall);

std::string postedCall() {
  return R"({"cmd":"plugin:notification|is_permission_granted","callback":3141592653,"error":2718281828,)"
         R"("payload":{},"options":{"customProtocolIpcBlocked":true},"__BRIDGE_INVOKE_KEY__":"abcdeABCDE0123456789"})";
}

void BM_MessageFloor(benchmark::State& state) {
  auto view = std::make_shared<testing::FakeWebView>();
  std::string text = postedCall();
  for (auto _ : state) {
    std::string copy = text;
    benchmark::DoNotOptimize(copy);
    view->evaluateScript("window.__BRIDGE_INTERNALS__.runCallback(3141592653, true)");
    view->clearScripts();
  }
}
BENCHMARK(BM_MessageFloor);

void BM_MessageCall(benchmark::State& state) {
  Fixture f;
  if (!f.policy) return state.SkipWithError(f.policy.error().message.c_str());
  std::string text = postedCall();
  for (auto _ : state) {
    f.bridge->onScriptMessage(f.view, {text, "https://127.0.0.1:18443/app"});
    if (f.view->lastScript() != "window.__BRIDGE_INTERNALS__.runCallback(3141592653, true)") break;
    f.view->clearScripts();
  }
  if (f.view->lastScript() != "") {
    state.SkipWithError("the call was not answered with true");
  }
}
BENCHMARK(BM_MessageCall);

// A 10 MiB raw message: parked by the channel, fetched by the page through the channel-fetch command and
// answered as the scheme response the page reads.
void BM_Channel10MiB(benchmark::State& state) {
  Fixture f;
  if (!f.policy) return state.SkipWithError(f.policy.error().message.c_str());
  const Bytes payload(10 * 1024 * 1024, 0x5A);
  Channel channel = *Channel::parse("__CHANNEL__:7", f.view, f.bridge->parked());
  std::uint32_t dataId = 0;
  for (auto _ : state) {
    channel.sendBytes(payload);
    f.view->runPosted();
    f.view->clearScripts();
    SchemeRequest fetch = schemeCall();
    fetch.path = "/plugin%3A__BRIDGE_CHANNEL__%7Cfetch";
    fetch.headers.set("Bridge-Channel-Id", std::to_string(dataId++));
    fetch.body = "null";
    std::size_t size = 0;
    f.bridge->onSchemeRequest(f.view, std::move(fetch),
                              [&](const SchemeResponse& response) { size = response.body.size(); });
    if (size != payload.size()) return state.SkipWithError("the payload did not come back whole");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(payload.size()));
}
BENCHMARK(BM_Channel10MiB)->Unit(benchmark::kMillisecond);

}  // namespace
