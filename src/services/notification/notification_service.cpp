/*
 * Builds the notification service's record around one CommandState, shared by the bound commands
 * and the setup step, so that what setup fills in later is what the handlers see.
 */
#include "services/notification/notification_service.h"

#include <cstdio>
#include <memory>
#include <string_view>

#include "services/notification/command_table.h"
#include "services/notification/page_script.h"

namespace halvex::notification {

services::ServiceRecord serviceRecord(std::shared_ptr<DesktopNotifier> notifier) {
  auto state = std::make_shared<CommandState>(std::move(notifier));
  services::ServiceRecord record;
  record.name = std::string(kServiceName);
  record.pageScript = pageScript();
  record.commands = services::bindCommands(commandRows(), state);
  record.permissions = permissions();
  record.pageModule = moduleScript();
  record.setup = [state](services::ServiceContext& context) -> Result<void> {
    state->productName = context.package.name;
    state->spawn = context.spawn;
    // A click on a notification brings the window forward, as clicking one activates the app on macOS.
    if (state->notifier && context.bringToFront) state->notifier->onClick(context.bringToFront);
    state->logLine = [](std::string_view line) {
      // The line is a string_view and may lack a closing zero byte, so its length is passed as the
      // precision.
      std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    };
    return {};
  };
  return record;
}

}  // namespace halvex::notification
