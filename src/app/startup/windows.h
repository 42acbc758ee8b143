// Creating the configured windows when the event loop is ready.
#pragma once

#include <functional>
#include <vector>

#include "app/config/window_record.h"
#include "app/startup/application.h"
#include "base/result.h"
#include "host/window_options.h"
#include "ipc/page_scripts.h"

namespace halvex::app {

// The part of the record the window host applies.
host::WindowOptions windowOptionsFor(const WindowRecord& record);

// The initialization scripts of one web view: the bootstrap with this run's invoke script, the services' page
// scripts in registration order, then the built-in services' scripts, then the page library when the
// configuration enables the global page interface, then the zoom-keys script when the record enables zoom
// hot keys.
std::vector<ipc::InitScript> initScriptsFor(const Application& app, const WindowRecord& record);

// Main thread, from the event loop's ready callback. Creates every window of the configuration marked
// `create`, in configuration order, each with its resolved URL, its scripts, a bridge wired to the
// capability policy and the service list, and hooks that hand its events to the event service
// (windowEventHooks); each one created is announced to every listener (announceCreated). `firstPageLoaded` runs once, when a window's page has committed and then finished
// loading for the first time (a load that ends before anything committed does not count). The first failure
// is returned.
Result<void> createConfiguredWindows(const AppHandle& app, std::function<void()> firstPageLoaded = {});

}  // namespace halvex::app
