#include "services/resources/resources_service.h"

#include <cstdint>
#include <string>

namespace halvex::resources {
namespace {

using services::argument;
using services::refusedBecause;

void closeCommand(const std::shared_ptr<CommandState>& state, ipc::Request request,
                  ipc::Responder responder) {
  auto rid = request.arg<std::uint32_t>("rid");
  if (!rid) return responder.reject(rid.error());
  if (!state->table->close(*rid))
    return responder.reject("resource id " + std::to_string(*rid) + " is not open");
  responder.resolve(nullptr);
}

}  // namespace

// clang-format off
const services::CommandRows<CommandState>& commandRows() {
  static const services::CommandRows<CommandState> kRows = {
    {.name = "close",
     .args = {argument("rid", "u32")},
     .handler = closeCommand, .builtIn = refusedBecause("the workspace holds no native resources")},
  };
  return kRows;
}
// clang-format on

services::ServicePermissions permissions() {
  return {.commands = services::commandPermissions(commandRows()),
          .defaultGroup = std::vector<std::string>{"allow-close"},
          .standIns = {},
          .scopePermissions = {},
          .core = true};
}

services::ServiceRecord serviceRecord() {
  auto state = std::make_shared<CommandState>();
  services::ServiceRecord record;
  record.name = std::string(kServiceName);
  record.commands = services::bindCommands(commandRows(), state);
  record.permissions = permissions();
  record.setup = [state](services::ServiceContext& context) -> Result<void> {
    context.state.manage(state->table);
    return {};
  };
  return record;
}

}  // namespace halvex::resources
