#include "services/image/image_service.h"

#include <memory>

namespace halvex::image {

using services::refusedBecause;

constexpr std::string_view kReason = "the workspace has no use for native images";

// clang-format off
const services::CommandRows<CommandState>& commandRows() {
  static const services::CommandRows<CommandState> kRows = {
    {.name = "from_bytes", .argumentKeys = {}, .handler = nullptr, .permission = "allow-from-bytes", .builtIn = refusedBecause(kReason)},
    {.name = "from_path", .argumentKeys = {}, .handler = nullptr, .permission = "allow-from-path", .builtIn = refusedBecause(kReason)},
    {.name = "new", .argumentKeys = {}, .handler = nullptr, .permission = "allow-new", .builtIn = refusedBecause(kReason)},
    {.name = "rgba", .argumentKeys = {}, .handler = nullptr, .permission = "allow-rgba", .builtIn = refusedBecause(kReason)},
    {.name = "size", .argumentKeys = {}, .handler = nullptr, .permission = "allow-size", .builtIn = refusedBecause(kReason)},
  };
  return kRows;
}
// clang-format on

services::ServiceRecord serviceRecord() {
  services::ServiceRecord record;
  record.name = std::string(kServiceName);
  record.commands = services::bindCommands(commandRows(), std::make_shared<CommandState>());
  return record;
}

}  // namespace halvex::image
