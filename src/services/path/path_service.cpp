#include "services/path/path_service.h"

#include <memory>

namespace halvex::path {

using services::refusedBecause;

constexpr std::string_view kReason = "the workspace never handles local paths";

// clang-format off
const services::CommandRows<CommandState>& commandRows() {
  static const services::CommandRows<CommandState> kRows = {
    {.name = "basename", .argumentKeys = {"path", "ext"}, .handler = basenameCommand, .permission = "allow-basename", .builtIn = refusedBecause(kReason)},
    {.name = "dirname", .argumentKeys = {"path"}, .handler = dirnameCommand, .permission = "allow-dirname", .builtIn = refusedBecause(kReason)},
    {.name = "extname", .argumentKeys = {"path"}, .handler = extnameCommand, .permission = "allow-extname", .builtIn = refusedBecause(kReason)},
    {.name = "is_absolute", .argumentKeys = {"path"}, .handler = isAbsoluteCommand, .permission = "allow-is-absolute", .builtIn = refusedBecause(kReason)},
    {.name = "join", .argumentKeys = {"paths"}, .handler = joinCommand, .permission = "allow-join", .builtIn = refusedBecause(kReason)},
    {.name = "normalize", .argumentKeys = {"path"}, .handler = normalizeCommand, .permission = "allow-normalize", .builtIn = refusedBecause(kReason)},
    {.name = "resolve", .argumentKeys = {"paths"}, .handler = resolveCommand, .permission = "allow-resolve", .builtIn = refusedBecause(kReason)},
    {.name = "resolve_directory", .argumentKeys = {"directory", "path"}, .handler = resolveDirectoryCommand, .permission = "allow-resolve-directory", .builtIn = refusedBecause(kReason)},
  };
  return kRows;
}
// clang-format on

services::ServiceRecord serviceRecord(SystemDirectories system) {
  auto state = std::make_shared<CommandState>();
  state->system = std::move(system);
  services::ServiceRecord record;
  record.name = std::string(kServiceName);
  record.commands = services::bindCommands(commandRows(), state);
  record.setup = [state](services::ServiceContext& context) -> Result<void> {
    state->identifier = context.package.identifier;
    return {};
  };
  return record;
}

}  // namespace halvex::path
