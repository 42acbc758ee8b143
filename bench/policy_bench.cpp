// The capability gate runs before every page call; it should cost well under a microsecond.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "app/policy/built_in_policy.h"

namespace {

using halvex::policy::CapabilityPolicy;

struct Fixture {
  // The host given here is the one in localPage but not in remotePage, so the policy accepts the
  // first and refuses the second.
  CapabilityPolicy policy = std::move(halvex::policy::buildCapabilityPolicy("work.halvex.test")).value();
  halvex::policy::CustomProtocolRegistry protocols;
  halvex::policy::WebviewLabels labels{"main", "main"};
  halvex::url::Url localPage =
      std::move(halvex::url::parse("https://work.halvex.test/app/inbox?folder=2")).value();
  halvex::url::Url remotePage = std::move(halvex::url::parse("https://other.example/app")).value();
};

Fixture& fixture() {
  // Built once, on the first call, and shared by the benchmarks below. checkCall fetches it before
  // its timed loop, so building the policy is not measured.
  static Fixture instance;
  return instance;
}

void checkCall(benchmark::State& state, const char* command, bool local, bool expectPermitted) {
  Fixture& f = fixture();
  const halvex::url::Url& page = local ? f.localPage : f.remotePage;
  for (auto _ : state) {
    auto result = f.policy.checkCall(command, f.labels, page, f.protocols);
    // An unexpected verdict ends the whole program, so a refusal is never timed as a grant or the
    // reverse.
    if (result.ok() != expectPermitted) std::abort();
    benchmark::DoNotOptimize(result);
  }
}

void BM_CheckCallAllowedNotify(benchmark::State& state) {
  checkCall(state, "plugin:notification|notify", true, true);
}
void BM_CheckCallAllowedOpenUrl(benchmark::State& state) {
  checkCall(state, "plugin:opener|open_url", true, true);
}
void BM_CheckCallRefusedUngrantedCommand(benchmark::State& state) {
  // The page is the local one, so the refusal comes from the command.
  checkCall(state, "plugin:updater|check", true, false);
}
void BM_CheckCallRefusedRemotePage(benchmark::State& state) {
  // Same command and labels as the allowed notify case, so only the page's URL turns the verdict.
  checkCall(state, "plugin:notification|notify", false, false);
}

BENCHMARK(BM_CheckCallAllowedNotify);
BENCHMARK(BM_CheckCallAllowedOpenUrl);
BENCHMARK(BM_CheckCallRefusedUngrantedCommand);
BENCHMARK(BM_CheckCallRefusedRemotePage);

}  // namespace
