// Downloading a 200 MiB release archive over loopback HTTPS, with and without verification: at the
// speed of loopback, and from a server that sends at most 1 Gbit/s, as a fast real link does.
//
// Each iteration times the plain download (the same HTTP client, the bytes appended to one buffer) and
// then the updater's download, which also hashes every chunk as it arrives and checks the signature at the
// end, so both see the same machine load. The counter "ratio_vs_download" is the updater's total time over
// the plain download's (goal: at most 1.05 on loopback, 1.02 on the 1 Gbit/s link); "median_pair_ratio"
// is the median of the per-iteration ratios, steadier on a shared machine. Both sides use the same client
// options (headers, time-outs, protocols).
//
// On loopback the hashing competes with TLS (client and server) for two cores; on the throttled link the
// machine has time to spare, so the time ratio shows only what verification adds at the end. The CPU
// time it costs shows in "cpu_added_s": the process's CPU time (getrusage, every thread, the server's
// included) of a verified download less that of a plain one, per download.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <thread>

#include "services/updater/feed/http_client.h"
#include "services/updater/feed/updater.h"
#include "services/updater/testing/fixtures.h"

namespace {

using namespace halvex::updater;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kArchiveBytes = std::size_t{200} << 20;
// 1 Gbit/s, in bytes per second.
constexpr double kLinkBytesPerSecond = 1e9 / 8;

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

class PlainSink : public ResponseSink {
 public:
  bool onHead(const ResponseHead& head) override {
    if (auto length = head.header("content-length")) bytes.reserve(*parseContentLength(*length));
    return true;
  }
  halvex::Result<void> onBody(std::span<const std::uint8_t> chunk) override {
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    return {};
  }
  std::vector<std::uint8_t> bytes;
};

struct Feed {
  testing::TempDir dir;
  testing::Certificate certificate = testing::makeLoopbackCertificate(dir.path());
  testing::MinisignKeys keys{dir.path()};
  std::string bytes;
  std::string signature;
  testing::LoopbackServer server{certificate};

  Feed() {
    bytes.resize(kArchiveBytes);
    std::mt19937_64 random(11);
    for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
      std::uint64_t word = random();
      std::memcpy(bytes.data() + i, &word, 8);
    }
    testing::writeFile(dir.path() / "app.tar.gz", bytes);
    signature = keys.sign(dir.path() / "app.tar.gz", "timestamp:1700000000\tversion:2.0.0");
    server.server().Get("/app.tar.gz", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(bytes.size(), "application/gzip",
                               [this](size_t offset, size_t length, httplib::DataSink& sink) {
                                 return sink.write(bytes.data() + offset, std::min<size_t>(length, 1 << 20));
                               });
    });
    // Each response paced from its own start: a chunk goes out no earlier than the link could have carried
    // the bytes before it.
    server.server().Get("/throttled.tar.gz", [this](const httplib::Request&, httplib::Response& res) {
      auto started = std::make_shared<Clock::time_point>(Clock::now());
      res.set_content_provider(
          bytes.size(), "application/gzip",
          [this, started](size_t offset, size_t length, httplib::DataSink& sink) {
            std::this_thread::sleep_until(*started +
                                          std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double>(offset / kLinkBytesPerSecond)));
            return sink.write(bytes.data() + offset, std::min<size_t>(length, 256 << 10));
          });
    });
    server.start();
  }
};

Feed& feed() {
  static Feed shared;
  return shared;
}

void downloadAndVerifyVsDownload(benchmark::State& state, const char* path) {
  Feed& feed = ::feed();
  Update update;
  update.version = "2.0.0";
  update.currentVersion = "1.4.0";
  update.downloadUrl = *halvex::url::parse(feed.server.url(path));
  update.signature = feed.signature;
  update.state.settings.pubkey = feed.keys.pubkeyBase64();
  update.state.trustedCertificateFile = feed.certificate.certFile.string();

  HttpOptions plain;
  plain.userAgent = "halvex-updater/1.4.0";
  plain.headers = {{"accept", "application/octet-stream"}};
  plain.allowInsecureTransport = true;
  plain.extraCaFile = update.state.trustedCertificateFile;
  plain.totalTimeout = std::chrono::hours(2);

  double downloadOnly = 0;
  double withVerify = 0;
  double cpuDownloadOnly = 0;
  double cpuWithVerify = 0;
  bool verifyFirst = false;
  std::vector<double> pairRatios;
  for (auto _ : state) {
    double plainBefore = downloadOnly;
    double verifyBefore = withVerify;
    // Alternate the order so neither side always runs on a warmer machine.
    auto plainDownload = [&] {
      double cpuStart = cpuSeconds();
      auto start = Clock::now();
      PlainSink sink;
      auto fetched = httpGet(update.downloadUrl.href(), plain, sink);
      if (!fetched || sink.bytes.size() != kArchiveBytes) state.SkipWithError("plain download failed");
      downloadOnly += std::chrono::duration<double>(Clock::now() - start).count();
      cpuDownloadOnly += cpuSeconds() - cpuStart;
    };
    auto verifiedDownload = [&] {
      double cpuStart = cpuSeconds();
      auto start = Clock::now();
      auto verified = download(update, nullptr, nullptr);
      if (!verified) state.SkipWithError(verified.error().message.c_str());
      double seconds = std::chrono::duration<double>(Clock::now() - start).count();
      withVerify += seconds;
      cpuWithVerify += cpuSeconds() - cpuStart;
      state.SetIterationTime(seconds);
    };
    if (verifyFirst) {
      verifiedDownload();
      plainDownload();
    } else {
      plainDownload();
      verifiedDownload();
    }
    verifyFirst = !verifyFirst;
    pairRatios.push_back((withVerify - verifyBefore) / (downloadOnly - plainBefore));
  }
  std::sort(pairRatios.begin(), pairRatios.end());
  state.counters["median_pair_ratio"] = pairRatios[pairRatios.size() / 2];
  state.counters["download_only_s"] = downloadOnly / static_cast<double>(state.iterations());
  state.counters["ratio_vs_download"] = withVerify / downloadOnly;
  auto iterations = static_cast<double>(state.iterations());
  state.counters["cpu_download_s"] = cpuDownloadOnly / iterations;
  state.counters["cpu_added_s"] = (cpuWithVerify - cpuDownloadOnly) / iterations;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kArchiveBytes));
}

void BM_DownloadAndVerifyVsDownload(benchmark::State& state) {
  downloadAndVerifyVsDownload(state, "/app.tar.gz");
}
BENCHMARK(BM_DownloadAndVerifyVsDownload)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

void BM_DownloadAndVerifyVsDownload_1Gbit(benchmark::State& state) {
  downloadAndVerifyVsDownload(state, "/throttled.tar.gz");
}
BENCHMARK(BM_DownloadAndVerifyVsDownload_1Gbit)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(6);

}  // namespace
