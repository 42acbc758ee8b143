// URL pattern costs: compiling a pattern (done once per policy context) and testing a page URL against
// the capability policy's two patterns (done on every command the page sends).
#include <benchmark/benchmark.h>

#include <string>

#include "url/url_pattern.h"

namespace {

using halvex::url::parse;
using halvex::url::parseConstructorString;
using halvex::url::Url;
using halvex::url::UrlPattern;

constexpr const char* kHost = "127.0.0.1:8443";

// As the capability policy compiles them: no search/hash and a bare or "/" path become "*".
UrlPattern policyPattern(const std::string& text) {
  auto init = parseConstructorString(text);
  if (!init->search || init->search->empty()) init->search = "*";
  if (!init->hash || init->hash->empty()) init->hash = "*";
  if (!init->pathname || init->pathname->empty() || *init->pathname == "/") init->pathname = "*";
  return *UrlPattern::create(*init);
}

const char* const kWorkspaceUrls[] = {
    "https://127.0.0.1:8443/",
    "https://127.0.0.1:8443/mail/inbox?folder=primary&page=2#message-4711",
    "https://127.0.0.1:8443/api/mail/connect/google",
    "https://127.0.0.1:8443/calendar/2026/12/15",
};

void BM_CompilePolicyPattern(benchmark::State& state) {
  const std::string text = std::string("https://") + kHost + "/*";
  for (auto _ : state) benchmark::DoNotOptimize(policyPattern(text));
}
BENCHMARK(BM_CompilePolicyPattern);

void BM_CompileNamedGroupPattern(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(UrlPattern::create("https://:tenant.example.com/books/:id(\\d+)/:rest*?q=:q"));
  }
}
BENCHMARK(BM_CompileNamedGroupPattern);

void testParsedUrls(benchmark::State& state, const std::string& patternText) {
  const UrlPattern pattern = policyPattern(patternText);
  std::vector<Url> urls;
  for (const char* text : kWorkspaceUrls) urls.push_back(*parse(text));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(pattern.test(urls[i]));
    i = (i + 1) % urls.size();
  }
}

void BM_TestParsedUrl_HostPattern(benchmark::State& state) {
  testParsedUrls(state, std::string("https://") + kHost);
}
BENCHMARK(BM_TestParsedUrl_HostPattern);

void BM_TestParsedUrl_HostSlashStarPattern(benchmark::State& state) {
  testParsedUrls(state, std::string("https://") + kHost + "/*");
}
BENCHMARK(BM_TestParsedUrl_HostSlashStarPattern);

// A near miss (another port) exits at the first differing component.
void BM_TestParsedUrl_NearMiss(benchmark::State& state) {
  const UrlPattern pattern = policyPattern(std::string("https://") + kHost);
  const Url url = *parse("https://127.0.0.1:8444/mail/inbox");
  for (auto _ : state) benchmark::DoNotOptimize(pattern.test(url));
}
BENCHMARK(BM_TestParsedUrl_NearMiss);

// A pattern that needs the regular-expression engine on the path.
void BM_TestParsedUrl_RegexpPath(benchmark::State& state) {
  const UrlPattern pattern = *UrlPattern::create("https://127.0.0.1:8443/mail/:folder/(\\d+)");
  const Url url = *parse("https://127.0.0.1:8443/mail/inbox/4711");
  for (auto _ : state) benchmark::DoNotOptimize(pattern.test(url));
}
BENCHMARK(BM_TestParsedUrl_RegexpPath);

// The string path parses the URL first; shown for comparison.
void BM_TestUrlString_HostSlashStarPattern(benchmark::State& state) {
  const UrlPattern pattern = policyPattern(std::string("https://") + kHost + "/*");
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(pattern.test(kWorkspaceUrls[i]));
    i = (i + 1) % std::size(kWorkspaceUrls);
  }
}
BENCHMARK(BM_TestUrlString_HostSlashStarPattern);

}  // namespace
