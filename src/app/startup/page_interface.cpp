#include "app/startup/page_interface.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "ipc/page_scripts.h"
#include "services/registry/page_library_parts.h"
#include "services/registry/shipped_services.h"

namespace halvex::app {

std::vector<std::string> pageInterfaceScripts() {
  std::vector<std::pair<std::string, std::string>> modules;
  for (services::ServiceRecord& record : services::shippedServices()) {
    if (record.pageModule) modules.emplace_back(std::move(record.name), std::move(*record.pageModule));
  }
  // Each module adds the `__BRIDGE__` member named after its service, so injecting them in name order is
  // what gives the page its members in name order, as the core bundle's own are.
  std::ranges::sort(modules, {}, [](const auto& module) { return std::string_view(module.first); });
  std::vector<std::string> scripts = {ipc::pageLibraryScript(services::pageLibraryParts())};
  for (const auto& [name, module] : modules) scripts.push_back(module);
  return scripts;
}

}  // namespace halvex::app
