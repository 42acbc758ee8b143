#include "services/notification/notification_service.h"

#include <memory>

#include "services/notification/command_table.h"
#include "services/notification/page_script.h"

namespace halvex::notification {

services::ServiceRecord serviceRecord() {
  services::ServiceRecord record;
  record.name = std::string(kServiceName);
  record.pageScript = pageScript();
  record.commands = services::bindCommands(commandRows(), std::make_shared<CommandState>());
  return record;
}

}  // namespace halvex::notification
