#include "services/event/command_table.h"

namespace halvex::event {

using services::refusedBecause;

// The workspace has events of its own; native window events are for the shell.
constexpr std::string_view kShellOnly = "the workspace does not listen to native events";

// clang-format off
const services::CommandRows<CommandState>& commandRows() {
  static const services::CommandRows<CommandState> kRows = {
    {.name = "emit", .argumentKeys = {"event", "payload"}, .handler = emitCommand, .permission = "allow-emit",
     .builtIn = refusedBecause(kShellOnly)},
    {.name = "emit_to", .argumentKeys = {"target", "event", "payload"}, .handler = emitToCommand,
     .permission = "allow-emit-to", .builtIn = refusedBecause(kShellOnly)},
    {.name = "listen", .argumentKeys = {"event", "target", "handler"}, .handler = listenCommand,
     .permission = "allow-listen", .builtIn = refusedBecause(kShellOnly)},
    {.name = "unlisten", .argumentKeys = {"event", "eventId"}, .handler = unlistenCommand,
     .permission = "allow-unlisten", .builtIn = refusedBecause(kShellOnly)},
  };
  return kRows;
}
// clang-format on

}  // namespace halvex::event
