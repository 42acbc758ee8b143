// Verifying a 200 MiB release archive, against `minisign -V` on the same file in the same run.
//
// Each iteration times our verification of the archive held in memory (as a download leaves it) and then
// one `minisign -Vm` run on the same bytes on disk, so both see the same machine load. The counter
// "ratio_vs_minisign" is our total time over minisign's (goal: at most 1.0).
//
// A second benchmark times what is left once the archive was hashed chunk by chunk during the download:
// finishing the digest and checking the two Ed25519 signatures.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <random>

#include "release/minisign.h"
#include "release/minisign_verifier.h"
#include "release/signature.h"
#include "services/updater/testing/fixtures.h"

namespace {

using namespace halvex::release;
namespace testing = halvex::updater::testing;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kArchiveBytes = std::size_t{200} << 20;

struct Release {
  testing::TempDir dir;
  testing::MinisignKeys keys{dir.path()};
  std::filesystem::path file = dir.path() / "release.tar.gz";
  std::string bytes;
  std::string signature;

  Release() {
    bytes.resize(kArchiveBytes);
    std::mt19937_64 random(7);
    for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
      std::uint64_t word = random();
      std::memcpy(bytes.data() + i, &word, 8);
    }
    testing::writeFile(file, bytes);
    signature = keys.sign(file, "timestamp:1700000000\tfile:release.tar.gz\tversion:2.0.0");
    testing::writeFile(dir.path() / "k.pub.txt", *decodeBase64Text(keys.pubkeyBase64()));
  }

  std::span<const std::uint8_t> span() const {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
  }
};

Release& release() {
  static Release instance;
  return instance;
}

void BM_VerifyArchiveVsMinisignCli(benchmark::State& state) {
  Release& r = release();
  const std::string pubkey = r.keys.pubkeyBase64();
  const std::string command = "minisign -V -q -p '" + (r.dir.path() / "k.pub.txt").string() + "' -m '" +
                              r.file.string() + "' -x '" + r.file.string() + ".minisig' >/dev/null 2>&1";
  double ours = 0;
  double theirs = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    auto verified = verifyRelease(r.span(), pubkey, r.signature, "2.0.0", true);
    auto middle = Clock::now();
    if (!verified) state.SkipWithError(verified.error().message.c_str());
    if (std::system(command.c_str()) != 0) state.SkipWithError("minisign -V failed");
    auto end = Clock::now();
    double oursSeconds = std::chrono::duration<double>(middle - start).count();
    ours += oursSeconds;
    theirs += std::chrono::duration<double>(end - middle).count();
    state.SetIterationTime(oursSeconds);
  }
  state.counters["minisign_cli_s"] = theirs / static_cast<double>(state.iterations());
  state.counters["ratio_vs_minisign"] = ours / theirs;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kArchiveBytes));
}
BENCHMARK(BM_VerifyArchiveVsMinisignCli)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_VerifyAfterStreamedHashing(benchmark::State& state) {
  Release& r = release();
  auto key = minisign::parsePublicKey(*decodeBase64Text(r.keys.pubkeyBase64()));
  auto signature = minisign::parseSignature(*decodeBase64Text(r.signature));
  auto fed = minisign::Verifier::start(*key, *signature);
  for (std::size_t at = 0; at < r.bytes.size(); at += 512 * 1024) {
    fed->update(r.span().subspan(at, std::min<std::size_t>(512 * 1024, r.bytes.size() - at)));
  }
  for (auto _ : state) {
    minisign::Verifier copy = *fed;  // the state as the last chunk left it
    auto verified = copy.finish(r.span());
    if (!verified) state.SkipWithError(verified.error().message.c_str());
  }
}
BENCHMARK(BM_VerifyAfterStreamedHashing)->Unit(benchmark::kMicrosecond);

}  // namespace
