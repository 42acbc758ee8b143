// Installing a 200 MiB release of about 20,000 files, against `tar -xzf` of the same archive into the same
// file system in the same run.
//
// The archive is made once with `tar -czf` from a bundle of text-like files (so that decompression costs
// what it costs for real code and resources). Each iteration times our install of it over a bundle, then one
// `tar -xzf` of the same file into an empty directory beside it; both see the same machine load. The counter
// "ratio_vs_tar" is our total time over tar's (goal: at most 1.1).
//
// BM_InstallOverSmallBundle replaces a bundle of a few files: the work is the extraction and the swap, as
// for tar. BM_InstallOverFullBundle replaces a bundle of the same size, which also removes 200 MiB of old
// files; its baseline is `tar -xzf` followed by `rm -rf` of an equal old tree. Removing 20,000 files can
// take far longer than writing them on a busy disk, so this one runs a single iteration.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "services/updater/install/install.h"
#include "services/updater/testing/archives.h"
#include "services/updater/testing/fixtures.h"

namespace {

namespace fs = std::filesystem;
using namespace halvex::updater;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kBundleBytes = std::size_t{200} << 20;
constexpr std::size_t kFiles = 20000;
constexpr std::size_t kFilesPerDirectory = 100;

// Text made of words drawn at random from a small vocabulary: compresses about as well as code does.
std::string textOf(std::size_t size, std::mt19937_64& random) {
  static const std::vector<std::string> words = {
      "function", "return", "const", "window", "bridge", "update", "halvex", "render", "layout",
      "value",    "if",     "else",  "for",    "while",  "{",      "}",      "(",      ")",
      ";",        "=",      "0",     "1",      "true",   "false",  "null",   "\n"};
  std::string text;
  text.reserve(size + 16);
  while (text.size() < size) {
    text += words[random() % words.size()];
    text += ' ';
    if (random() % 97 == 0) text += std::to_string(random());
  }
  text.resize(size);
  return text;
}

void writeBundle(const fs::path& bundle, std::mt19937_64& random) {
  fs::create_directories(bundle);
  std::ofstream(bundle / ".halvex-bundle") << "bundle\n";
  std::ofstream(bundle / "halvex") << "#!/bin/sh\necho halvex\n";
  fs::permissions(bundle / "halvex", fs::perms(0755));
  // Sizes vary around the mean, as in a real bundle: many small files and a few large ones.
  std::exponential_distribution<double> sizes(1.0 / (static_cast<double>(kBundleBytes) / kFiles));
  for (std::size_t i = 0; i < kFiles; ++i) {
    const fs::path directory = bundle / "resources" / ("d" + std::to_string(i / kFilesPerDirectory));
    if (i % kFilesPerDirectory == 0) fs::create_directories(directory);
    auto size = static_cast<std::size_t>(sizes(random)) + 1;
    std::ofstream(directory / ("f" + std::to_string(i) + ".js"), std::ios::binary) << textOf(size, random);
  }
}

struct Release {
  testing::TempDir dir;
  fs::path source = dir.path() / "source";
  fs::path archiveFile = dir.path() / "release.tar.gz";
  fs::path apps = dir.path() / "apps";
  std::string bytes;
  std::size_t bundleBytes = 0;

  Release() {
    std::mt19937_64 random(7);
    writeBundle(source / "Halvex", random);
    for (const auto& entry : fs::recursive_directory_iterator(source))
      if (entry.is_regular_file()) bundleBytes += entry.file_size();
    testing::runOrDie("tar -czf '" + archiveFile.string() + "' -C '" + source.string() + "' Halvex");
    bytes = testing::readFile(archiveFile);
    fs::remove_all(source);
    fs::create_directories(apps);
  }

  std::span<const std::uint8_t> span() const {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
  }
};

Release& release() {
  static Release instance;
  return instance;
}

void extractWithTar(const Release& r, const fs::path& into) {
  fs::create_directories(into);
  testing::runOrDie("tar -xzf '" + r.archiveFile.string() + "' -C '" + into.string() + "'");
}

// Times our install over the bundle at `bundle`, then tar's way of doing the same work: `tar -xzf` into an
// empty directory, and when a full bundle is replaced also `rm -rf` of a tree as large as it.
void installVsTar(benchmark::State& state, bool replaceFullBundle) {
  Release& r = release();
  const fs::path bundle = r.apps / "Halvex";
  const fs::path tarTarget = r.apps / "tar-target";
  const fs::path oldTree = r.apps / "old-tree";
  double ours = 0;
  double theirs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(tarTarget);
    if (replaceFullBundle) {
      // After the first iteration the previous iteration's results serve as the old trees.
      if (!fs::exists(bundle / "resources")) {
        fs::remove_all(bundle);
        extractWithTar(r, tarTarget);
        fs::rename(tarTarget / "Halvex", bundle);
      }
      if (!fs::exists(oldTree)) extractWithTar(r, oldTree);
    } else {
      fs::remove_all(bundle);
      fs::create_directories(bundle);
      std::ofstream(bundle / ".halvex-bundle") << "bundle\n";
    }
    fs::create_directories(tarTarget);
    testing::runOrDie("sync");
    state.ResumeTiming();

    auto start = Clock::now();
    auto installed = installBundle(bundle, r.span());
    auto middle = Clock::now();
    if (!installed) state.SkipWithError(installed.error().message.c_str());
    std::string tar = "tar -xzf '" + r.archiveFile.string() + "' -C '" + tarTarget.string() + "'";
    if (replaceFullBundle) tar += " && rm -rf '" + oldTree.string() + "'";
    if (std::system(tar.c_str()) != 0) state.SkipWithError("tar -xzf failed");
    auto end = Clock::now();

    double oursSeconds = std::chrono::duration<double>(middle - start).count();
    ours += oursSeconds;
    theirs += std::chrono::duration<double>(end - middle).count();
    state.SetIterationTime(oursSeconds);
    if (replaceFullBundle) {
      state.PauseTiming();
      fs::rename(tarTarget, oldTree);
      state.ResumeTiming();
    }
  }
  state.counters["files"] = static_cast<double>(kFiles);
  state.counters["bundle_MiB"] = static_cast<double>(r.bundleBytes) / (1 << 20);
  state.counters["archive_MiB"] = static_cast<double>(r.bytes.size()) / (1 << 20);
  state.counters["tar_s"] = theirs / static_cast<double>(state.iterations());
  state.counters["ratio_vs_tar"] = ours / theirs;
}

void BM_InstallOverSmallBundle(benchmark::State& state) {
  installVsTar(state, false);
}
void BM_InstallOverFullBundle(benchmark::State& state) {
  installVsTar(state, true);
}
BENCHMARK(BM_InstallOverSmallBundle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InstallOverFullBundle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
