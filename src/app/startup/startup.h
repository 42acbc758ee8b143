// The start-up sequence, from the entry point to the event loop.
//
// Main thread only. The failure points are parameters so that tests can drive every fatal path; the
// program passes defaultStartupSteps().
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/config/application_context.h"
#include "app/startup/builder.h"
#include "app/startup/context_thread.h"
#include "app/update/clock.h"
#include "base/result.h"
#include "host/window_host.h"
#include "services/registry/shipped_services.h"
#include "services/updater/restart/first_start_report.h"

namespace halvex::app {

struct StartupSteps {
  // This process's invoke key.
  std::function<Result<std::string>()> makeInvokeKey;
  // The application context; runs on the context thread.
  std::function<Result<ApplicationContext>()> buildContext;
  ThreadStarter startThread = pthread_create;
  // The services to register, in order.
  std::function<std::vector<services::ServiceRecord>()> services;
  // The application's setup hook: runs after the configured windows exist.
  SetupHook setupHook;
  // Main thread, once: the main window has shown its page, loaded, for the first time. This start of the
  // version at the bundle path has then proved itself.
  std::function<void()> firstPageLoaded;
};

// The program's own steps: the ipc invoke key, the context for the build's settings, the shipped services
// built with `bindings` (services::shippedServices), and the application's setup hook. `buildPolicy` makes
// the capability policy (test and benchmark builds pass their own).
// `report` is this start's side of a watched first start (services/updater/restart/first_start_report.h); its
// proof is sent with the first page load, when the bundle's kept previous versions are also removed.
StartupSteps defaultStartupSteps(services::ServiceBindings bindings,
                                 PolicyBuilder buildPolicy = policy::buildCapabilityPolicy,
                                 std::shared_ptr<updater::FirstStartReport> report = nullptr);

// The identity the host gives the application: the build's identifier, product name and version, and
// whether this process must be the user's only one (app/startup/instances.h).
host::AppIdentity programIdentity(std::vector<host::IconImage> icons = {});

// The application's setup hook: refreshes the user's menu entry of a bundle installed by hand
// (app/menu_entry/user_entry.h) and starts the update task (app/update/update_task.h) on `updateClock`, each
// on a thread of its own, and returns success at once; the task's first check comes 15 seconds later. The
// program's steps pass update::steadyClock(); a soak test passes a clock that runs fast.
// `beforeLock` is the update task's (update::TaskStart).
Result<void> applicationSetup(const AppHandle& app, std::shared_ptr<update::Clock> updateClock,
                              std::function<bool()> beforeLock = {});

// Runs start-up, in order: builder and invoke key; service registration (the steps' services, in order);
// setup hook; context on its own thread; application build (service setups, default menu bar); then the event
// loop, whose ready callback creates the configured windows and then runs the setup hook. Returns the loop's
// exit status. Fatal errors end the process with their message on standard error:
//   invoke key         "failed to make the invoke key: {error}"
//   reserved name      "`core` is not a valid plugin name: ..."
//   context thread     see buildContextOnLargeStack (status 101 when the build fails)
//   application build  "error while running Halvex application: {error}"
//   window or hook     "Failed to setup app: {error}"
int runApplication(host::Host& host, const StartupSteps& steps);

}  // namespace halvex::app
