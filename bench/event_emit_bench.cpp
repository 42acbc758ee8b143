// The native cost of one emission: to 1,000 listeners in one web view (one delivery script carrying every
// id), and to a name nobody listens to (the registry lookup alone). The web view's own evaluation of the
// script is not included: the port here takes the script and drops it.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>

#include "ipc/webview_port.h"
#include "services/event/events.h"

namespace {

using namespace halvex;

// Runs posted work at once and keeps the length of what it was asked to evaluate, so the script is built
// in full and not optimised away.
class DroppingWebView final : public ipc::WebViewPort {
 public:
  std::string label() const override { return "main"; }
  std::string windowLabel() const override { return "main"; }
  std::string currentUrl() const override { return "https://127.0.0.1/app"; }
  std::uint64_t currentPage() const override { return 1; }
  void evaluateScript(std::string script) override { evaluatedBytes += script.size(); }
  void postToMainThread(std::function<void()> work) override { work(); }
  bool onMainThread() const override { return true; }

  std::size_t evaluatedBytes = 0;
};

struct Fixture {
  explicit Fixture(int listeners) {
    for (int i = 0; i < listeners; ++i) {
      registry->add("main", view, "bridge://resize",
                    {event::takeEventId(), event::ListenerTarget::window("main")});
    }
  }
  std::shared_ptr<event::ListenerRegistry> registry = std::make_shared<event::ListenerRegistry>();
  std::shared_ptr<DroppingWebView> view = std::make_shared<DroppingWebView>();
  event::Events events{registry};
};

void BM_EmitToThousandListeners(benchmark::State& state) {
  Fixture fixture(1000);
  const nlohmann::json payload = {{"width", 1360}, {"height", 860}};
  for (auto _ : state) {
    auto emitted = fixture.events.emitToWindow("main", "bridge://resize", payload);
    benchmark::DoNotOptimize(emitted);
  }
  state.counters["script_bytes"] = benchmark::Counter(static_cast<double>(fixture.view->evaluatedBytes) /
                                                      static_cast<double>(state.iterations()));
}
BENCHMARK(BM_EmitToThousandListeners);

void BM_EmitWithNoListeners(benchmark::State& state) {
  Fixture fixture(1000);
  for (auto _ : state) {
    auto emitted = fixture.events.emit("nobody-listens", nullptr);
    benchmark::DoNotOptimize(emitted);
  }
  if (fixture.view->evaluatedBytes != 0)
    state.SkipWithError("an emission without listeners reached the page");
}
BENCHMARK(BM_EmitWithNoListeners);

}  // namespace
