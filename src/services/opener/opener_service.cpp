#include "services/opener/opener_service.h"

#include <memory>

#include "services/opener/command_table.h"
#include "services/opener/page_script.h"

namespace halvex::opener {

services::ServiceRecord serviceRecord() {
  services::ServiceRecord record;
  record.name = std::string(kServiceName);
  record.pageScript = pageScript();
  record.commands = services::bindCommands(commandRows(), std::make_shared<CommandState>());
  return record;
}

}  // namespace halvex::opener
