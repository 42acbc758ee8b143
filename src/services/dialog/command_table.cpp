#include "services/dialog/command_table.h"

#include "services/dialog/commands.h"

namespace halvex::dialog {

using services::handledBy;
using services::refusedBecause;

// The workspace shows its own in-page dialogs. The native ones belong to the update flow, which calls the
// service directly and never passes the policy.
constexpr std::string_view kNativeOnly = "native dialogs are for the update flow only";

// clang-format off
const services::CommandRows<CommandState>& commandRows() {
  static const services::CommandRows<CommandState> kRows = {
    {.name = "message",
     .command = handledBy(messageCommand), .builtIn = refusedBecause(kNativeOnly)},
    {.name = "open",
     .command = handledBy(openCommand), .builtIn = refusedBecause(kNativeOnly)},
    {.name = "save",
     .command = handledBy(saveCommand), .builtIn = refusedBecause(kNativeOnly)},
  };
  return kRows;
}
// clang-format on

services::ServicePermissions permissions() {
  return {.commands = services::commandPermissions(commandRows()),
          .defaultGroup = std::vector<std::string>{"allow-message", "allow-save", "allow-open"},
          // "ask" and "confirm" are shown through message; there are no commands of those names.
          .standIns = {{"allow-ask", "message"}, {"allow-confirm", "message"}},
          .scopePermissions = {}};
}

}  // namespace halvex::dialog
