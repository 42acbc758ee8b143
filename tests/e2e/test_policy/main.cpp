// The application as end-to-end tests of page-driven dialogs run it: the program's own start-up with the
// test policy of test_policy.h instead of the built-in one, and a main window whose background is not
// white, so that a test can tell the configured colour before the first paint from WebKit's own default.
#include <memory>
#include <utility>

#include "app/config/app_config.h"
#include "app/config/application_context.h"
#include "app/platform/platform_bindings.h"
#include "app/startup/page_interface.h"
#include "app/startup/startup.h"
#include "halvex/build_settings.h"
#include "host/window_host.h"
#include "test_policy.h"

namespace {

using namespace halvex;

// Shown by tests/e2e/scenarios/window.js; keep the two in step.
constexpr app::Color kTestBackground{0xe0, 0x60, 0x20, 0xff};

Result<app::ApplicationContext> buildTestContext() {
  const app::BuildSettings settings{settings::kServiceHost, settings::kUpdaterPubkey};
  auto config = app::buildAppConfig(settings);
  if (!config) return config.error();
  config->windows.front().backgroundColor = kTestBackground;
  auto packageDetails = app::buildPackageDetails();
  if (!packageDetails) return packageDetails.error();
  auto policy = e2e::buildTestPolicy(settings.serviceHost);
  if (!policy) return policy.error();
  return app::ApplicationContext(std::move(config).value(), std::move(packageDetails).value(),
                                 app::pageInterfaceScripts(), std::move(policy).value());
}

}  // namespace

int main() {
  const std::unique_ptr<host::Host> host = host::createHost(app::programIdentity());
  app::StartupSteps steps = app::defaultStartupSteps(app::platformBindings(*host), e2e::buildTestPolicy);
  steps.buildContext = buildTestContext;
  return app::runApplication(*host, steps);
}
