// The Halvex entry point. It takes no arguments and reads no setting of its own: everything is built in.
#include <memory>

#include "app/startup/startup.h"
#include "host/window_host.h"
#include "services/updater/restart.h"

int main() {
  const std::unique_ptr<halvex::host::Host> host =
      halvex::host::createHost({"com.halvexre.desktop", "Halvex", "1.4.0"});
  // After an update the loop ends with a restart request: the new version then replaces this process.
  return halvex::updater::relaunchIfRequested(
      halvex::app::runApplication(*host, halvex::app::defaultStartupSteps()));
}
