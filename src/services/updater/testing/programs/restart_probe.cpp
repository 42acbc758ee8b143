// A tiny application for the restart test: it appends one line to the file named by RESTART_PROBE_LOG
// (its executable path and its arguments, tab-separated), and on its first run restarts itself from a
// worker thread through an event loop of its own, the way the update flow does. Never installed.
// RESTART_PROBE_FROM_MAIN asks for the restart on the loop's own thread instead; RESTART_PROBE_REMOVE_SELF
// removes the executable first, so that the relaunch fails. In a Contents/MacOS layout it reads the name of
// the executable to restart from Contents/Info.plist, which for this probe holds that name alone.
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "services/updater/restart/restart.h"
#include "services/updater/testing/programs/probe_loop.h"

namespace {

using halvex::updater::testing::ProbeLoop;

// Stands in for a platform's property-list reader.
class PlainTextReader final : public halvex::updater::BundleExecutableReader {
 public:
  halvex::Result<std::string> executableName(const std::filesystem::path& infoPlist) const override {
    std::ifstream in(infoPlist);
    if (!in) return halvex::fail("cannot read " + infoPlist.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

}  // namespace

int main(int argc, char** argv) {
  const char* log = std::getenv("RESTART_PROBE_LOG");
  if (log == nullptr) return 2;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  {
    std::ofstream out(log, std::ios::app);
    out << self.string();
    for (int i = 1; i < argc; ++i) out << '\t' << argv[i];
    out << '\n';
  }
  if (std::getenv("RESTART_PROBE_RESTARTED") != nullptr) return 0;
  setenv("RESTART_PROBE_RESTARTED", "1", 1);

  if (std::getenv("RESTART_PROBE_REMOVE_SELF") != nullptr) std::filesystem::remove(self);

  ProbeLoop loop;
  static const PlainTextReader reader;
  if (std::getenv("RESTART_PROBE_FROM_MAIN") != nullptr) {
    loop.post([&loop, self] { halvex::updater::restart(loop, self, &reader); });
  } else {
    std::thread([&loop, self] { halvex::updater::restart(loop, self, &reader); }).detach();
  }
  return halvex::updater::relaunchIfRequested(loop.run());
}
