// The Halvex entry point. It reads no setting of its own: everything is built in. Its one argument,
// `--version`, prints the version alone and exits before anything else starts: the updater runs a new
// release that way before installing it, to see that it can start on this system at all.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "app/config/default_icon.h"
#include "app/platform/platform_bindings.h"
#include "app/policy/built_in_policy.h"
#include "app/startup/startup.h"
#include "halvex/build_settings.h"
#include "host/window_host.h"
#include "services/updater/restart/first_start_report.h"
#include "services/updater/restart/restart.h"

namespace {

// The window list and task switcher pick 32 pixels; the About dialog shows the 128-pixel logo.
std::vector<halvex::host::IconImage> applicationIcons() {
  std::vector<halvex::host::IconImage> icons;
  for (std::uint32_t size : {32u, 128u}) icons.push_back({size, halvex::app::drawDefaultIcon(size)});
  return icons;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::printf("%.*s\n", static_cast<int>(halvex::settings::kVersion.size()),
                halvex::settings::kVersion.data());
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  // Before anything else opens a descriptor: a watched first start finds its watcher's at a fixed number.
  auto firstStart =
      std::make_shared<halvex::updater::FirstStartReport>(halvex::updater::FirstStartReport::take());
  const std::unique_ptr<halvex::host::Host> host =
      halvex::host::createHost(halvex::app::programIdentity(applicationIcons()));
  const halvex::app::StartupSteps steps = halvex::app::defaultStartupSteps(
      halvex::app::platformBindings(*host), halvex::policy::buildCapabilityPolicy, firstStart);
  // After an update the loop ends with a restart request: this process then watches the new version's first
  // start.
  return halvex::updater::relaunchIfRequested(halvex::app::runApplication(*host, steps));
}
