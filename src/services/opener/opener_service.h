// The opener: addresses and files handed to their default application: the service's registration record.
#pragma once

#include <memory>

#include "services/opener/desktop_launcher.h"
#include "services/service_record.h"

namespace halvex::opener {

// The "opener" service: its page script and its commands, opening through `launcher` and naming the base
// directories of path scope entries through `baseDirectories`: the platform's bindings, which must be given
// for a record the application registers. Its setup reads the service's settings and gives the commands the
// runtime and their calls' scope. Call on the main thread, once, at start-up.
services::ServiceRecord serviceRecord(std::shared_ptr<DesktopLauncher> launcher,
                                      BaseDirectories baseDirectories);

}  // namespace halvex::opener
