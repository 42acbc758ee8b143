#include "app/startup/startup.h"

#include <memory>

#include "app/startup/fatal.h"
#include "app/startup/services.h"
#include "app/startup/windows.h"
#include "halvex/build_settings.h"
#include "ipc/invoke_key.h"

namespace halvex::app {

StartupSteps defaultStartupSteps(std::shared_ptr<dialog::Presenter> dialogs) {
  StartupSteps steps;
  steps.makeInvokeKey = ipc::makeInvokeKey;
  steps.buildContext = [] {
    const BuildSettings settings{settings::kServiceHost, settings::kUpdaterPubkey};
    // The page-side interface bundles are not embedded yet; the context carries an empty list until they are.
    return buildApplicationContext(settings, {});
  };
  steps.services = [dialogs] { return applicationServices(std::string(settings::kTrustedCert), dialogs); };
  steps.setupHook = applicationSetup;
  return steps;
}

Result<void> applicationSetup(const AppHandle&) {
  return {};
}

int runApplication(host::Host& host, const StartupSteps& steps) {
  auto invokeKey = steps.makeInvokeKey();
  if (!invokeKey) fatalExit("failed to make the invoke key: " + invokeKey.error().message);
  Builder builder(std::move(invokeKey).value());

  for (auto& service : steps.services()) {
    if (auto registered = builder.registerService(std::move(service)); !registered) {
      fatalExit(registered.error().message);
    }
  }
  builder.setSetupHook(steps.setupHook);
  const SetupHook setupHook = builder.setupHook();

  auto context = std::make_shared<const ApplicationContext>(
      buildContextOnLargeStack(steps.buildContext, steps.startThread));

  auto app = std::move(builder).build(std::move(context), host);
  if (!app) fatalExit("error while running Halvex application: " + app.error().message);

  const AppHandle handle = std::move(app).value();
  return host.run([handle, setupHook] {
    if (auto windows = createConfiguredWindows(handle); !windows) {
      fatalExit("Failed to setup app: " + windows.error().message);
    }
    if (setupHook) {
      if (auto setup = setupHook(handle); !setup) fatalExit("Failed to setup app: " + setup.error().message);
    }
  });
}

}  // namespace halvex::app
