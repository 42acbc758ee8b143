/*
 * Declares the image commands without implementing them: each row gives a name and its expected
 * arguments, marks the command as not offered, and refuses the built-in side with one reason. The
 * service record is put together from this table, so the names and arguments stay known although
 * no handler stands behind them.
 */
#include "services/image/image_service.h"

#include <memory>

namespace halvex::image {

using services::argument;
using services::notOffered;
using services::refusedBecause;

constexpr std::string_view kReason = "the workspace has no use for native images";

// clang-format off
const services::CommandRows<CommandState>& commandRows() {
  static const services::CommandRows<CommandState> kRows = {
    {.name = "from_bytes",
     .command = notOffered({argument("bytes", "u8[]")}), .builtIn = refusedBecause(kReason)},
    {.name = "from_path",
     .command = notOffered({argument("path", "string")}), .builtIn = refusedBecause(kReason)},
    {.name = "new",
     .command = notOffered({argument("rgba", "u8[]"), argument("width", "u32"), argument("height", "u32")}), .builtIn = refusedBecause(kReason)},
    {.name = "rgba",
     .command = notOffered({argument("rid", "u32")}), .builtIn = refusedBecause(kReason)},
    {.name = "size",
     .command = notOffered({argument("rid", "u32")}), .builtIn = refusedBecause(kReason)},
  };
  return kRows;
}
// clang-format on

services::ServicePermissions permissions() {
  // The group lists all five commands, although none is offered: a permission here does not make a
  // command work. Names take dashes, so from_bytes becomes allow-from-bytes.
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
  // The rows bound here are the ones permissions() reads, so both see the same command names.
  record.commands = services::bindCommands(commandRows(), std::make_shared<CommandState>());
  record.permissions = permissions();
  return record;
}

}  // namespace halvex::image
