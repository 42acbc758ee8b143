#include "app/startup/page_interface.h"

#include "ipc/page_scripts.h"
#include "services/dialog/page_script.h"
#include "services/notification/page_script.h"
#include "services/opener/page_script.h"
#include "services/updater/page_script.h"

namespace halvex::app {

std::vector<std::string> pageInterfaceScripts() {
  return {ipc::pageLibraryScript(), ipc::compactScript(dialog::moduleScript()),
          ipc::compactScript(notification::moduleScript()), ipc::compactScript(opener::moduleScript()),
          ipc::compactScript(updater::moduleScript())};
}

}  // namespace halvex::app
