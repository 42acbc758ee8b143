// The page's event commands: listen, unlisten, emit, emit_to.
//
// Main thread (where the dispatcher calls them). Each takes the registry's lock for one update or one
// collection only, so they run where they are dispatched: the listen script and the answer are then
// queued to the page in the order the page's own calls arrived, and a page that has just been replaced
// cannot record listeners for the next one.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "ipc/command_args.h"
#include "services/event/events.h"
#include "services/event/listener_target.h"

namespace halvex::event {

struct CommandState {
  std::shared_ptr<Events> events;
};

// The commands' argument records (ipc/command_args.h).
struct ListenArgs {
  std::string event;
  ListenerTarget target;
  std::uint32_t handler = 0;  // the page's callback id
  static ipc::ArgFields<ListenArgs> fields();
};
struct UnlistenArgs {
  std::string event;
  std::uint32_t eventId = 0;
  static ipc::ArgFields<UnlistenArgs> fields();
};
struct EmitArgs {
  std::string event;
  std::optional<nlohmann::json> payload;
  static ipc::ArgFields<EmitArgs> fields();
};
struct EmitToArgs {
  ListenerTarget target;
  std::string event;
  std::optional<nlohmann::json> payload;
  static ipc::ArgFields<EmitToArgs> fields();
};

// "listen" -> the new event id.
void listenCommand(const std::shared_ptr<CommandState>& state, ListenArgs args, ipc::Request request,
                   ipc::Responder responder);
// "unlisten" -> null; an id that is not registered is not an error.
void unlistenCommand(const std::shared_ptr<CommandState>& state, const UnlistenArgs& args,
                     ipc::Request request, ipc::Responder responder);
// "emit" -> null.
void emitCommand(const std::shared_ptr<CommandState>& state, const EmitArgs& args, ipc::Request request,
                 ipc::Responder responder);
// "emit_to" -> null.
void emitToCommand(const std::shared_ptr<CommandState>& state, EmitToArgs args, ipc::Request request,
                   ipc::Responder responder);

}  // namespace halvex::event
