#include "services/path/path_service.h"

#include <memory>

namespace halvex::path {

using services::argument;
using services::optionalArgument;
using services::refusedBecause;

constexpr std::string_view kReason = "the workspace never handles local paths";

// clang-format off
const services::CommandRows<CommandState>& commandRows() {
  static const services::CommandRows<CommandState> kRows = {
    {.name = "basename",
     .args = {argument("path", "string"), optionalArgument("ext", "string", "nothing is cut off")},
     .handler = basenameCommand, .builtIn = refusedBecause(kReason)},
    {.name = "dirname",
     .args = {argument("path", "string")},
     .handler = dirnameCommand, .builtIn = refusedBecause(kReason)},
    {.name = "extname",
     .args = {argument("path", "string")},
     .handler = extnameCommand, .builtIn = refusedBecause(kReason)},
    {.name = "is_absolute",
     .args = {argument("path", "string")},
     .handler = isAbsoluteCommand, .builtIn = refusedBecause(kReason)},
    {.name = "join",
     .args = {argument("paths", "string[]")},
     .handler = joinCommand, .builtIn = refusedBecause(kReason)},
    {.name = "normalize",
     .args = {argument("path", "string")},
     .handler = normalizeCommand, .builtIn = refusedBecause(kReason)},
    {.name = "resolve",
     .args = {argument("paths", "string[]")},
     .handler = resolveCommand, .builtIn = refusedBecause(kReason)},
    {.name = "resolve_directory",
     .args = {argument("directory", "u16"), optionalArgument("path", "string", "the directory itself")},
     .handler = resolveDirectoryCommand, .builtIn = refusedBecause(kReason)},
  };
  return kRows;
}
// clang-format on

services::ServicePermissions permissions() {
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
  record.setup = [state](services::ServiceContext& context) -> Result<void> {
    state->identifier = context.package.identifier;
    return {};
  };
  return record;
}

}  // namespace halvex::path
