#include "services/dialog/dialog_service.h"

#include <memory>
#include <thread>

#include "services/dialog/command_table.h"
#include "services/dialog/page_script.h"

namespace halvex::dialog {

services::ServiceRecord serviceRecord(std::shared_ptr<Presenter> presenter) {
  // The commands are bound before the application exists; setup completes their state. Setup runs on the
  // main thread before any command can be called, and commands run there too, so it needs no lock.
  auto commands = std::make_shared<CommandState>();
  services::ServiceRecord record;
  record.name = std::string(kServiceName);
  record.pageScript = pageScript();
  record.commands = services::bindCommands(commandRows(), commands);
  record.permissions = permissions();
  record.pageModule = moduleScript();
  record.setup = [commands,
                  presenter = std::move(presenter)](services::ServiceContext& context) -> Result<void> {
    auto dialogs = std::make_shared<Dialogs>(presenter, DialogEnvironment{
                                                            .postToMainThread = context.postToMainThread,
                                                            .mainThread = std::this_thread::get_id(),
                                                            .packageName = context.package.name,
                                                        });
    commands->dialogs = dialogs;
    context.state.manage(std::move(dialogs));
    context.state.manage(commands->scope);
    return {};
  };
  return record;
}

}  // namespace halvex::dialog
