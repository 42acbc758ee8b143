// The page library `__BRIDGE__` as the application context carries it.
#pragma once

#include <string>
#include <vector>

namespace halvex::app {

// The page library's scripts in injection order: the core bundle that defines `__BRIDGE__`, then
// the modules of the shipped services that have one, in the order of their names (dialog, notification,
// opener, updater), which is the order in which the page sees the members they add to `__BRIDGE__`.
std::vector<std::string> pageInterfaceScripts();

}  // namespace halvex::app
