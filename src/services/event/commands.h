// The page's event commands: listen, unlisten, emit, emit_to.
//
// Main thread (where the dispatcher calls them). Each takes the registry's lock for one update or one
// collection only, so they run where they are dispatched: the listen script and the answer are then
// queued to the page in the order the page's own calls arrived, and a page that has just been replaced
// cannot record listeners for the next one.
#pragma once

#include <memory>

#include "ipc/command.h"
#include "services/event/events.h"

namespace halvex::event {

struct CommandState {
  std::shared_ptr<Events> events;
};

// "listen": `event` (name), `target` (ListenerTarget), `handler` (callback id) -> the new event id.
void listenCommand(const std::shared_ptr<CommandState>& state, ipc::Request request,
                   ipc::Responder responder);
// "unlisten": `event`, `eventId` -> null; an id that is not registered is not an error.
void unlistenCommand(const std::shared_ptr<CommandState>& state, ipc::Request request,
                     ipc::Responder responder);
// "emit": `event`, optional `payload` -> null.
void emitCommand(const std::shared_ptr<CommandState>& state, ipc::Request request, ipc::Responder responder);
// "emit_to": `target`, `event`, optional `payload` -> null.
void emitToCommand(const std::shared_ptr<CommandState>& state, ipc::Request request,
                   ipc::Responder responder);

}  // namespace halvex::event
