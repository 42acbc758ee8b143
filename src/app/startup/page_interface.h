// The page library `__BRIDGE__` as the application context carries it.
#pragma once

#include <string>
#include <vector>

namespace halvex::app {

// The page library's scripts in injection order, compacted: the core bundle that defines `__BRIDGE__`, then
// the bundles of the dialog, notification, opener and updater services.
std::vector<std::string> pageInterfaceScripts();

}  // namespace halvex::app
