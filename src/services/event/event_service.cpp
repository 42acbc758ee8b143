/*
 * Assembles the registration record of the event service around one shared state, so that the
 * bound commands and the native Events object work on the same listener registry.
 */
#include "services/event/event_service.h"

#include <memory>

#include "services/event/command_table.h"

namespace halvex::event {

services::ServiceRecord serviceRecord() {
  auto state = std::make_shared<CommandState>();
  state->events = std::make_shared<Events>(std::make_shared<ListenerRegistry>());
  services::ServiceRecord record;
  record.name = std::string(kServiceName);
  record.commands = services::bindCommands(commandRows(), state);
  record.permissions = permissions();
  // The capture shares ownership of the state, which therefore outlives this function for as long
  // as the setup callback is kept.
  record.setup = [state](services::ServiceContext& context) -> Result<void> {
    context.state.manage(state->events);
    return {};
  };
  return record;
}

}  // namespace halvex::event
