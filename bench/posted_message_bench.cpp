// What one posted text at the message handler's cap (64 MiB) costs the main thread, in time and in peak
// memory, against the floor of reading it: the UTF-8 check the bridge makes and one pass of the JSON
// parser that builds nothing.
//
// The texts are "[0,0,0,...]" payloads, the densest in values a page can write: with a wrong key (what
// any script on the page can send), and with the right key, where the payload is bytes. Peak memory is
// counted by this program's own operator new, above what was allocated when the call began: the text
// itself, which the binding copies out of the engine before the bridge sees it, is not counted.
// "peak_per_text_byte" sets the peak against the text's size.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <nlohmann/json.hpp>
#include <string>

#include "ipc/bridge.h"
#include "ipc/fake_webview_for_tests.h"
#include "ipc/input_limits.h"
#include "ipc/utf8.h"

namespace {

std::atomic<std::size_t> liveBytes{0};
std::atomic<std::size_t> peakBytes{0};

// Each block carries its size in front, so that unsized deletes can count it out.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* allocate(std::size_t size) {
  void* block = std::malloc(size + kHeader);
  if (block == nullptr) throw std::bad_alloc();
  *static_cast<std::size_t*>(block) = size;
  std::size_t live = liveBytes.fetch_add(size) + size;
  std::size_t peak = peakBytes.load();
  while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
  }
  return static_cast<char*>(block) + kHeader;
}

void release(void* pointer) noexcept {
  if (pointer == nullptr) return;
  void* block = static_cast<char*>(pointer) - kHeader;
  liveBytes.fetch_sub(*static_cast<std::size_t*>(block));
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) {
  return allocate(size);
}
void* operator new[](std::size_t size) {
  return allocate(size);
}
void operator delete(void* pointer) noexcept {
  release(pointer);
}
void operator delete[](void* pointer) noexcept {
  release(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept {
  release(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept {
  release(pointer);
}

namespace {

using namespace halvex;
using namespace halvex::ipc;

constexpr const char* kKey = "abcdeABCDE0123456789";

// A posted call whose payload fills the text up to the cap with "0,"; `values` receives their number.
std::string fullText(const std::string& key, std::size_t* values = nullptr) {
  const std::string head = R"({"cmd":"plugin:notification|notify","callback":1,"error":2,"payload":[0)";
  const std::string tail = R"(],"__BRIDGE_INVOKE_KEY__":")" + key + R"("})";
  std::string text = head;
  std::size_t zeros = (kMaxPostedMessageBytes - head.size() - tail.size()) / 2;
  text.reserve(kMaxPostedMessageBytes);
  for (std::size_t i = 0; i < zeros; ++i) text += ",0";
  if (values != nullptr) *values = zeros + 1;
  return text + tail;
}

// Runs `work` once per iteration, resetting the peak before each, and reports the highest peak.
template <class Work>
void measure(benchmark::State& state, const std::string& text, Work work) {
  std::size_t highest = 0;
  for (auto _ : state) {
    const std::size_t before = liveBytes.load();
    peakBytes.store(before);
    work();
    highest = std::max(highest, peakBytes.load() - before);
  }
  state.counters["text_MiB"] = static_cast<double>(text.size()) / (1 << 20);
  state.counters["peak_MiB"] = static_cast<double>(highest) / (1 << 20);
  state.counters["peak_per_text_byte"] = static_cast<double>(highest) / static_cast<double>(text.size());
}

struct Fixture {
  Fixture() {
    notification.add("notify", [this](Request request, Responder responder) {
      received = std::get<Bytes>(request.body).size();
      responder.resolve(nullptr);
    });
    BridgeConfig config;
    config.invokeKey = kKey;
    config.checkAccess = [](const std::string&, const std::string&, const std::string&,
                            const url::Url&) -> Result<std::shared_ptr<const Grants>> {
      return std::shared_ptr<const Grants>();
    };
    config.findService = [this](std::string_view name) -> const CommandTable* {
      return name == "notification" ? &notification : nullptr;
    };
    config.logLine = [this](std::string_view) { ++dropped; };
    bridge = std::make_shared<Bridge>(std::move(config));
  }

  CommandTable notification;
  std::shared_ptr<Bridge> bridge;
  std::shared_ptr<testing::FakeWebView> view = std::make_shared<testing::FakeWebView>();
  std::size_t received = 0;
  int dropped = 0;
};

// The floor: what reading the text takes, building nothing.
void BM_Read64MiB(benchmark::State& state) {
  const std::string text = fullText(kKey);
  struct Nothing final : nlohmann::json_sax<nlohmann::json> {
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
      return false;
    }
  } nothing;
  measure(state, text, [&] {
    benchmark::DoNotOptimize(isValidUtf8(text));
    benchmark::DoNotOptimize(nlohmann::json::sax_parse(text.begin(), text.end(), &nothing));
  });
}
BENCHMARK(BM_Read64MiB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WrongKey64MiB(benchmark::State& state) {
  Fixture f;
  const ScriptMessage message{fullText("wrong-key"), "https://work.example/app"};
  measure(state, message.text, [&] { f.bridge->onScriptMessage(f.view, message); });
  if (f.dropped != static_cast<int>(state.iterations()) || !f.view->scripts().empty()) {
    state.SkipWithError("the wrong-key message was not dropped silently");
  }
}
BENCHMARK(BM_WrongKey64MiB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RightKeyBytes64MiB(benchmark::State& state) {
  Fixture f;
  std::size_t values = 0;
  const ScriptMessage message{fullText(kKey, &values), "https://work.example/app"};
  measure(state, message.text, [&] {
    f.bridge->onScriptMessage(f.view, message);
    f.view->clearScripts();
  });
  if (f.received != values) {
    state.SkipWithError("the payload did not arrive as bytes");
  }
  state.counters["payload_MiB"] = static_cast<double>(f.received) / (1 << 20);
}
BENCHMARK(BM_RightKeyBytes64MiB)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
