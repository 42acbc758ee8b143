// The application as end-to-end tests of page-driven dialogs run it: the program's own start-up with the
// test policy of test_policy.h instead of the built-in one.
#include <memory>
#include <string>

#include "app/startup/page_interface.h"
#include "app/startup/startup.h"
#include "halvex/build_settings.h"
#include "host/window_host.h"
#include "services/dialog/presenter.h"
#include "test_policy.h"

int main() {
  using namespace halvex;
  const std::unique_ptr<host::Host> host = host::createHost({std::string(settings::kIdentifier),
                                                             std::string(settings::kProductName),
                                                             std::string(settings::kVersion),
                                                             {}});
  app::StartupSteps steps = app::defaultStartupSteps(dialog::createPlatformPresenter());
  steps.buildContext = [] {
    const app::BuildSettings settings{settings::kServiceHost, settings::kUpdaterPubkey};
    return app::buildApplicationContext(settings, app::pageInterfaceScripts(), e2e::buildTestPolicy);
  };
  return app::runApplication(*host, steps);
}
