// A tiny application for the first-start watch tests: what it does is written in the file "mode" beside its
// executable, its version in "version", and it appends one line per event to the file RESTART_PROBE_LOG
// names ("<version> <event>"). Modes:
//   watch             the version that updates: unless the release is refused, installs the archive at
//                     FIRST_START_PROBE_ARCHIVE (version 2.0.0) over its own bundle, keeping the old one,
//                     and restarts into it through a watched first start, as the update task does
//   prove-then-abort  reports that it proved itself, removes the kept bundles as a proved start does, then
//                     aborts: a crash after the proof
//   prove-and-stay    the same, then waits to be killed
//   crash, exit3      aborts, or exits with status 3, before any proof
//   hang              waits to be killed, without a proof
// FIRST_START_PROBE_PAUSE=before-start stops the watcher after the install, before the new version starts;
// =after-proof after the proof, before the kept bundle goes. It then writes "paused" and waits to be killed.
// FIRST_START_PROBE_LIMIT_MS bounds the watch; FIRST_START_PROBE_PIDS names a file that gets "<version> <pid>"
// at every start. Never installed.
#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "base/os_error.h"
#include "base/unique_fd.h"
#include "services/updater/install/install.h"
#include "services/updater/install/kept_bundle.h"
#include "services/updater/refused_release.h"
#include "services/updater/restart/first_start_report.h"
#include "services/updater/restart/restart.h"
#include "services/updater/testing/programs/probe_loop.h"

namespace {

using halvex::updater::testing::ProbeLoop;

namespace fs = std::filesystem;
using halvex::updater::KeptBundle;

std::string readText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

std::string version;

void logEvent(const std::string& event) {
  std::ofstream out(std::getenv("RESTART_PROBE_LOG"), std::ios::app);
  out << version << ' ' << event << '\n';
}

void pauseIf(const char* point) {
  const char* pause = std::getenv("FIRST_START_PROBE_PAUSE");
  if (pause == nullptr || std::string_view(pause) != point) return;
  logEvent("paused");
  for (;;) ::pause();
}

halvex::Result<void> inParent(const fs::path& bundle,
                              const std::function<halvex::Result<void>(int)>& action) {
  halvex::base::UniqueFd parent(open(bundle.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!parent.valid()) return halvex::base::osError(errno);
  return action(parent.get());
}

int watchAnUpdate(const fs::path& self, const fs::path& bundle) {
  const fs::path marker =
      *halvex::updater::refusedReleaseFile(std::getenv("XDG_CACHE_HOME"), nullptr, "probe");
  if (halvex::updater::isRefused(marker, *halvex::base::parseVersion("2.0.0"))) {
    logEvent("runs, 2.0.0 refused");
    return 0;
  }
  const std::string archive = readText(std::getenv("FIRST_START_PROBE_ARCHIVE"));
  static KeptBundle kept;
  halvex::updater::InstallOptions options;
  options.keep = &kept;
  auto installed = halvex::updater::installBundle(
      bundle, {reinterpret_cast<const std::uint8_t*>(archive.data()), archive.size()}, options);
  if (!installed) {
    logEvent("install failed: " + installed.error().message);
    return 1;
  }
  logEvent("installed");
  pauseIf("before-start");

  halvex::updater::FirstStartWatch watch;
  watch.oldVersion = version;
  watch.newVersion = "2.0.0";
  watch.rollBack = [bundle] {
    return inParent(bundle, [&](int parentFd) {
      return halvex::updater::rollBackKeptBundle(parentFd, bundle.filename().string(), kept);
    });
  };
  watch.dropPrevious = [bundle] {
    pauseIf("after-proof");
    (void)inParent(bundle,
                   [](int parentFd) { return halvex::updater::removeKeptBundle(parentFd, std::move(kept)); });
  };
  watch.refuseRelease = [marker] { (void)halvex::updater::refuseRelease(marker, "2.0.0"); };
  if (const char* limit = std::getenv("FIRST_START_PROBE_LIMIT_MS"))
    watch.limit = std::chrono::milliseconds(std::atoi(limit));

  static ProbeLoop loop;
  std::thread([self, watch = std::move(watch)]() mutable {
    halvex::updater::restart(loop, self, nullptr, std::move(watch));
  }).detach();
  return halvex::updater::relaunchIfRequested(loop.run());
}

}  // namespace

int main() {
  auto report = halvex::updater::FirstStartReport::take();
  if (std::getenv("RESTART_PROBE_LOG") == nullptr) return 2;
  const fs::path self = fs::read_symlink("/proc/self/exe");
  const fs::path bundle = self.parent_path();
  version = trimmed(readText(bundle / "version"));
  const std::string mode = trimmed(readText(bundle / "mode"));
  logEvent(std::string("starts") + (report.watched() ? " watched" : ""));
  if (const char* pids = std::getenv("FIRST_START_PROBE_PIDS")) {
    std::ofstream out(pids, std::ios::app);
    out << version << ' ' << getpid() << '\n';
  }

  if (mode == "watch") return watchAnUpdate(self, bundle);
  if (mode == "crash") std::abort();
  if (mode == "exit3") return 3;
  if (mode == "hang") {
    for (;;) ::pause();
  }
  // The proof, as the application gives it once its page has loaded. Logged first: the watcher may end, and
  // the test read the log, as soon as the report is sent.
  logEvent("proved");
  report.proved();
  halvex::updater::removeKeptBundlesBeside(bundle);
  if (mode == "prove-and-stay") {
    for (;;) ::pause();
  }
  std::abort();
}
