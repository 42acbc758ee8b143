/*
 * Registers the image service with its command names but no implementation: each row has a null
 * handler and a refusal carrying the same reason. The one table feeds both the bound commands and
 * the permissions, so the two cover the same names.
 */
#include "services/image/image_service.h"

#include <memory>

namespace halvex::image {

using services::refusedBecause;

constexpr std::string_view kReason = "the workspace has no use for native images";

// clang-format off
const services::CommandRows<CommandState>& commandRows() {
  // Built on the first call and kept for the rest of the process, which makes the returned
  // reference lasting.
  static const services::CommandRows<CommandState> kRows = {
    {.name = "from_bytes", .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "from_path", .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "new", .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "rgba", .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "size", .handler = nullptr, .builtIn = refusedBecause(kReason)},
  };
  return kRows;
}
// clang-format on

services::ServicePermissions permissions() {
  // The default group names the permission of each command in the table, with hyphens for
  // underscores: from_bytes becomes allow-from-bytes. Being allowed does not give a command a
  // handler.
  return {.commands = services::commandPermissions(commandRows()),
          .defaultGroup = std::vector<std::string>{"allow-new", "allow-from-bytes", "allow-from-path",
                                                   "allow-rgba", "allow-size"},
          .standIns = {},
          .scopePermissions = {},
          .core = true};
}

services::ServiceRecord serviceRecord() {
  services::ServiceRecord record;
  record.name = std::string(kServiceName);
  // The state is created because the binding takes one; with all handlers null, no handler here
  // reads it.
  record.commands = services::bindCommands(commandRows(), std::make_shared<CommandState>());
  record.permissions = permissions();
  return record;
}

}  // namespace halvex::image
