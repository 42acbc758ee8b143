// URL parsing speed on the addresses the shell parses most: the workspace page, its API endpoints,
// relative references against the application URL, and (for comparison) an internationalised host.
#include <benchmark/benchmark.h>

#include "url/url.h"

namespace {

void parseAbsolute(benchmark::State& state, const char* input) {
  for (auto _ : state) {
    auto url = halvex::url::parse(input);
    benchmark::DoNotOptimize(url);
  }
}

void BM_ParseRelativeAgainstTheApplicationUrl(benchmark::State& state) {
  const auto base = halvex::url::parse("https://app.example.com/app");
  for (auto _ : state) {
    auto url = halvex::url::parse("settings?tab=general", &*base);
    benchmark::DoNotOptimize(url);
  }
}

void BM_OriginOfAParsedUrl(benchmark::State& state) {
  const auto url = halvex::url::parse("https://app.example.com/app?tab=inbox#top");
  for (auto _ : state) {
    auto origin = url->origin();
    benchmark::DoNotOptimize(origin);
  }
}

}  // namespace

BENCHMARK_CAPTURE(parseAbsolute, WorkspacePage, "https://app.example.com/app?tab=inbox#top");
BENCHMARK_CAPTURE(parseAbsolute, LoopbackApiEndpoint, "https://127.0.0.1:8443/api/mail/connect/google");
BENCHMARK_CAPTURE(parseAbsolute, MailtoLink, "mailto:someone@example.com?subject=Hello%20there");
BENCHMARK_CAPTURE(parseAbsolute, InternationalisedHost,
                  "https://b\xC3\xBC"
                  "cher.example/katalog");
BENCHMARK(BM_ParseRelativeAgainstTheApplicationUrl);
BENCHMARK(BM_OriginOfAParsedUrl);
