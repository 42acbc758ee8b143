// The update task's operations as the program runs them: the updater service's check, download, install
// and restart, the dialog service's blocking message dialog, and standard error.
#pragma once

#include <filesystem>
#include <memory>

#include "app/update/update_task.h"
#include "base/semver.h"
#include "host/event_loop.h"
#include "services/dialog/dialogs.h"
#include "services/updater/feed/state.h"
#include "services/updater/restart/restart.h"

namespace halvex::app::update {

struct ProgramEnvironment {
  // What the updater service's setup stored; null when it did not run (every check then fails).
  std::shared_ptr<const updater::UpdaterState> updaterState;
  // The dialog service's operations; null when it did not run (every question then fails).
  std::shared_ptr<const dialog::Dialogs> dialogs;
  base::Version currentVersion;
  // The running executable as it was at start-up: the bundle, the privileged helper and the executable of
  // a restart are found from it.
  std::filesystem::path executable;
  // The main thread's loop, which a restart ends. Lives as long as the process.
  host::EventLoop* loop = nullptr;
  // The platform's reader of a Contents/MacOS bundle's Info.plist, which names the executable a restart
  // starts; null in the Linux build, whose restart starts the running executable's path.
  std::shared_ptr<const updater::BundleExecutableReader> bundleReader;
};

inline constexpr std::string_view kUpdaterNotSetUp = "The updater has not been set up.";
inline constexpr std::string_view kDialogsNotSetUp = "The dialog service has not been set up.";

UpdateOperations programOperations(ProgramEnvironment environment);

}  // namespace halvex::app::update
