/*
 * Takes the program from its first step to the running event loop. runApplication() makes the
 * invoke key, registers the services, builds the context, builds the application and enters the
 * host's loop; once that is ready, windows are created and the setup hook runs. A failure along
 * this path ends the process. The steps come in as a StartupSteps value: defaultStartupSteps()
 * fills in the real ones, with applicationSetup() as the hook that refreshes the menu entry and
 * starts the update task.
 */
#include "app/startup/startup.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/menu_entry/refresh.h"
#include "app/menu_entry/user_entry.h"
#include "app/startup/fatal.h"
#include "app/startup/instances.h"
#include "app/startup/page_interface.h"
#include "app/startup/runtime.h"
#include "app/startup/windows.h"
#include "app/update/program_operations.h"
#include "app/update/start_task.h"
#include "halvex/build_settings.h"
#include "ipc/invoke_key.h"
#include "services/dialog/dialogs.h"
#include "services/updater/bundle_path.h"
#include "services/updater/feed/state.h"
#include "services/updater/install/kept_bundle.h"

namespace halvex::app {

StartupSteps defaultStartupSteps(services::ServiceBindings bindings, PolicyBuilder buildPolicy,
                                 std::shared_ptr<updater::FirstStartReport> report) {
  StartupSteps steps;
  steps.makeInvokeKey = ipc::makeInvokeKey;
  steps.buildContext = [buildPolicy] {
    const BuildSettings settings{settings::kServiceHost, settings::kUpdaterPubkey};
    return buildApplicationContext(settings, pageInterfaceScripts(), buildPolicy);
  };
  steps.services = [bindings = std::move(bindings)] { return services::shippedServices(bindings); };
  // Copies `report`, which is moved into firstPageLoaded below; setting that step first would
  // leave this closure a null pointer. Without a report the wait answers false at once.
  steps.setupHook = [report](const AppHandle& app) {
    return applicationSetup(app, update::steadyClock(),
                            [report] { return report && report->waitForWatcher(); });
  };
  std::error_code ignored;
  // The link is read while the steps are made, not when the page loads, so a later replacement of
  // the file does not change the path. If reading fails the path is empty.
  steps.firstPageLoaded = [report = std::move(report),
                           executable = std::filesystem::read_symlink("/proc/self/exe", ignored)] {
    if (report) report->proved();
    // What an earlier install kept of the version before this one is of no use now (kept_bundle.h).
    spawnDetached([executable] {
      if (auto bundle = updater::bundlePathFor(executable)) updater::removeKeptBundlesBeside(*bundle);
    });
  };
  return steps;
}

host::AppIdentity programIdentity(std::vector<host::IconImage> icons) {
  // Outside a test build the environment is not read and null is passed, which means a single
  // instance.
  return {std::string(settings::kIdentifier), std::string(settings::kProductName),
          std::string(settings::kVersion), std::move(icons),
          singleInstance(settings::kTestInstances ? std::getenv(kMultipleInstancesVariable) : nullptr)};
}

Result<void> applicationSetup(const AppHandle& app, std::shared_ptr<update::Clock> updateClock,
                              std::function<bool()> beforeLock) {
  // Read now, before an install can replace the file /proc/self/exe names.
  std::error_code ignored;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", ignored);
  // Stays empty when no bundle path is found; the update task is started all the same.
  std::optional<std::filesystem::path> bundle;
  if (auto found = updater::bundlePathFor(executable)) bundle = std::move(found).value();

  // The menu entry of a bundle the user installed by hand; file work, so on a worker.
  if (auto home = menu_entry::dataHome(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"))) {
    // The task may outlive this call, so it owns copies. A failed write is only printed and does
    // not fail the setup.
    spawnDetached([executable, id = app->context().config().identifier, home = *home] {
      if (auto written = menu_entry::refreshUserMenuEntry(executable, id, home); !written) {
        std::fprintf(stderr, "[halvex] the menu entry was not written: %s\n",
                     written.error().message.c_str());
      }
    });
  }

  // The updater state was stored by that service's setup, so this has to run after build().
  update::startUpdateTask({
      .operations = update::programOperations({
          .updaterState = app->state<updater::UpdaterState>(),
          .dialogs = app->state<dialog::Dialogs>(),
          .currentVersion = app->context().packageDetails().version,
          .executable = executable,
          .loop = &app->host().loop(),
          // Property lists are macOS's: this build links no reader, and restarts the running executable.
          .bundleReader = nullptr,
      }),
      .clock = std::move(updateClock),
      .bundle = std::move(bundle),
      .beforeLock = std::move(beforeLock),
  });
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
  // Copied out now, because build() consumes the builder.
  const SetupHook setupHook = builder.setupHook();

  auto context = std::make_shared<const ApplicationContext>(
      buildContextOnLargeStack(steps.buildContext, steps.startThread));

  auto app = std::move(builder).build(std::move(context), host);
  if (!app) fatalExit("error while running Halvex application: " + app.error().message);

  const AppHandle handle = std::move(app).value();
  // The closure owns a handle, so the application lives at least as long as the host keeps the
  // callback. Windows come before the hook, which may rely on them.
  return host.run([handle, setupHook, firstPageLoaded = steps.firstPageLoaded] {
    if (auto windows = createConfiguredWindows(handle, firstPageLoaded); !windows) {
      fatalExit("Failed to setup app: " + windows.error().message);
    }
    // An empty hook is skipped; calling an empty std::function would throw.
    if (setupHook) {
      if (auto setup = setupHook(handle); !setup) fatalExit("Failed to setup app: " + setup.error().message);
    }
  });
}

}  // namespace halvex::app
