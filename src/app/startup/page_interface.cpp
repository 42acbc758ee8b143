/*
 * Puts the core library script first, then walks the shipped services and appends a compacted
 * module for each record that has one.
 */
#include "app/startup/page_interface.h"

#include "ipc/page_scripts.h"
#include "services/registry/shipped_services.h"

namespace halvex::app {

std::vector<std::string> pageInterfaceScripts() {
  std::vector<std::string> scripts = {ipc::pageLibraryScript()};
  for (const services::ServiceRecord& record : services::shippedServices()) {
    if (record.pageModule) scripts.push_back(ipc::compactScript(*record.pageModule));
  }
  return scripts;
}

}  // namespace halvex::app
