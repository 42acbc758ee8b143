// The page library `__BRIDGE__` as the application context carries it.
#pragma once

#include <string>
#include <vector>

namespace halvex::app {

// The page library's scripts in injection order, compacted: the core bundle that defines `__BRIDGE__`, then
// the modules of the shipped services that have one, in registration order (notification, opener, updater,
// dialog). Each module stands alone, so their order is only the order of injection.
std::vector<std::string> pageInterfaceScripts();

}  // namespace halvex::app
