/*
 * Pairs each event command name with its handler, while the built-in side of every row refuses
 * with one shared reason. The permissions are derived from the same rows, so the two cannot name
 * different commands.
 */
#include "services/event/command_table.h"

namespace halvex::event {

using services::handledBy;
using services::refusedBecause;

// The workspace has events of its own; native window events are for the shell.
constexpr std::string_view kShellOnly = "the workspace does not listen to native events";

// clang-format off
const services::CommandRows<CommandState>& commandRows() {
  static const services::CommandRows<CommandState> kRows = {
    {.name = "emit",
     .command = handledBy(emitCommand), .builtIn = refusedBecause(kShellOnly)},
    {.name = "emit_to",
     .command = handledBy(emitToCommand), .builtIn = refusedBecause(kShellOnly)},
    {.name = "listen",
     .command = handledBy(listenCommand), .builtIn = refusedBecause(kShellOnly)},
    {.name = "unlisten",
     .command = handledBy(unlistenCommand), .builtIn = refusedBecause(kShellOnly)},
  };
  return kRows;
}
// clang-format on

services::ServicePermissions permissions() {
  // The default group is written by hand, with dashes for underscores: the row emit_to appears as
  // allow-emit-to. A new row does not join the group by itself.
  return {.commands = services::commandPermissions(commandRows()),
          .defaultGroup =
              std::vector<std::string>{"allow-listen", "allow-unlisten", "allow-emit", "allow-emit-to"},
          .standIns = {},
          .scopePermissions = {},
          .core = true};
}

}  // namespace halvex::event
