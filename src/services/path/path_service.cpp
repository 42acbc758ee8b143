/*
 * Builds the path service's registration record around one command table. The handlers and the
 * permission manifest are both derived from that table, so a command's name is written once for
 * the two. The bound commands and the setup share one CommandState, which setup completes before a
 * command can be called.
 */
#include "services/path/path_service.h"

#include <memory>

namespace halvex::path {

using services::handledBy;
using services::refusedBecause;

constexpr std::string_view kReason = "the workspace never handles local paths";

// clang-format off
const services::CommandRows<CommandState>& commandRows() {
  // Built on the first call and kept for the whole run, so the returned reference stays valid.
  static const services::CommandRows<CommandState> kRows = {
    {.name = "basename",
     .command = handledBy(basenameCommand), .builtIn = refusedBecause(kReason)},
    {.name = "dirname",
     .command = handledBy(dirnameCommand), .builtIn = refusedBecause(kReason)},
    {.name = "extname",
     .command = handledBy(extnameCommand), .builtIn = refusedBecause(kReason)},
    {.name = "is_absolute",
     .command = handledBy(isAbsoluteCommand), .builtIn = refusedBecause(kReason)},
    {.name = "join",
     .command = handledBy(joinCommand), .builtIn = refusedBecause(kReason)},
    {.name = "normalize",
     .command = handledBy(normalizeCommand), .builtIn = refusedBecause(kReason)},
    {.name = "resolve",
     .command = handledBy(resolveCommand), .builtIn = refusedBecause(kReason)},
    {.name = "resolve_directory",
     .command = handledBy(resolveDirectoryCommand), .builtIn = refusedBecause(kReason)},
  };
  return kRows;
}
// clang-format on

services::ServicePermissions permissions() {
  // The default group is written by hand, unlike `commands`: a new row is not granted by default
  // until its identifier is added. Underscores become hyphens, as in "is_absolute" and
  // "allow-is-absolute".
  return {.commands = services::commandPermissions(commandRows()),
          .defaultGroup = std::vector<std::string>{"allow-resolve-directory", "allow-resolve",
                                                   "allow-normalize", "allow-join", "allow-dirname",
                                                   "allow-extname", "allow-basename", "allow-is-absolute"},
          .standIns = {},
          .scopePermissions = {},
          .core = true};
}

services::ServiceRecord serviceRecord(SystemDirectories system) {
  auto state = std::make_shared<CommandState>();
  state->system = std::move(system);
  services::ServiceRecord record;
  record.name = std::string(kServiceName);
  record.commands = services::bindCommands(commandRows(), state);
  record.permissions = permissions();
  // Capturing the shared pointer by value keeps the state alive after this function returns. The
  // identifier is known only now, and resolveDirectoryCommand needs it to name the application's
  // own directories.
  record.setup = [state](services::ServiceContext& context) -> Result<void> {
    state->identifier = context.package.identifier;
    return {};
  };
  return record;
}

}  // namespace halvex::path
