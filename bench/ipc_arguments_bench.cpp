// A page call over the scheme to a command that decodes two arguments, bound from its row as a service binds
// its table: the dispatch of ipc_dispatch_bench plus the decoding. It lives in a file of its own because its
// templates, compiled beside that benchmark's floor, changed how the compiler inlined the floor's string
// copies (its figure moved by 70 ns with no change to its code).
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>

#include "ipc/bridge.h"
#include "ipc/fake_webview_for_tests.h"
#include "scheme_call.h"
#include "services/command_table.h"

namespace {

using namespace halvex;
using namespace halvex::ipc;

using bench::kInvokeKey;

struct OpenUrlArgs {
  std::string url;
  std::optional<std::string> with;
  static ArgFields<OpenUrlArgs> fields() {
    return {arg(&OpenUrlArgs::url, "url"),
            optionalArg(&OpenUrlArgs::with, "with", "the default application")};
  }
};

void openUrl(const std::shared_ptr<int>&, OpenUrlArgs args, Request, Responder responder) {
  responder.resolve(args.url.size() + (args.with ? args.with->size() : 0) > 0);
}

const services::CommandRows<int>& openerRows() {
  static const services::CommandRows<int> kRows = {
      {.name = "open_url",
       .command = services::handledBy(openUrl),
       .builtIn = services::refusedBecause("bench")},
  };
  return kRows;
}

SchemeRequest openUrlCall() {
  return bench::schemeCall("/plugin%3Aopener%7Copen_url",
                           R"({"url":"https://127.0.0.1:18443/api/mail/connect/x","with":"inAppBrowser"})");
}

// The built-in policy refuses opener calls from this page, so the access check is a stand-in that allows
// it: what is measured is the dispatch and the decoding.
void BM_SchemeCallWithArguments(benchmark::State& state) {
  const CommandTable opener = services::bindCommands(openerRows(), std::make_shared<int>(0));
  BridgeConfig config;
  config.invokeKey = kInvokeKey;
  config.checkAccess = [](const std::string&, const std::string&, const std::string&,
                          const url::Url&) -> Result<std::shared_ptr<const Grants>> {
    return std::shared_ptr<const Grants>();
  };
  config.findService = [&opener](std::string_view name) -> const CommandTable* {
    return name == "opener" ? &opener : nullptr;
  };
  auto bridge = std::make_shared<Bridge>(std::move(config));
  auto view = std::make_shared<testing::FakeWebView>("https://127.0.0.1:18443/app");
  int answered = 0;
  for (auto _ : state) {
    bridge->onSchemeRequest(view, openUrlCall(), [&](const SchemeResponse& response) {
      answered += response.status == 200 && response.body.compare("true") == 0;
    });
  }
  if (answered != state.iterations()) state.SkipWithError("a call was not answered with true");
}
BENCHMARK(BM_SchemeCallWithArguments);

}  // namespace
