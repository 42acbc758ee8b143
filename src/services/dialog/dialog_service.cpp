#include "services/dialog/dialog_service.h"

#include <memory>

#include "services/dialog/command_table.h"
#include "services/dialog/page_script.h"

namespace halvex::dialog {

services::ServiceRecord serviceRecord() {
  services::ServiceRecord record;
  record.name = std::string(kServiceName);
  record.pageScript = pageScript();
  record.commands = services::bindCommands(commandRows(), std::make_shared<CommandState>());
  return record;
}

}  // namespace halvex::dialog
