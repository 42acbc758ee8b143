/*
 * Lets the page release a native object by its resource id. The close command and the
 * application's state store work on the same ResourceTable, so an id added through the store can
 * be closed from the page. The record is assembled first; its setup then publishes the table.
 */
#include "services/resources/resources_service.h"

#include <cstdint>
#include <string>

namespace halvex::resources {
namespace {

using services::handledBy;
using services::refusedBecause;

struct CloseArgs {
  std::uint32_t rid = 0;
  static ipc::ArgFields<CloseArgs> fields() { return {ipc::arg(&CloseArgs::rid, "rid")}; }
};

void closeCommand(const std::shared_ptr<CommandState>& state, CloseArgs args, ipc::Request,
                  ipc::Responder responder) {
  // One call both checks and removes, under the table's lock: of two closes of the same id, the
  // second is rejected. The object itself lives on while another holder shares it.
  if (!state->table->close(args.rid))
    return responder.reject("resource id " + std::to_string(args.rid) + " is not open");
  responder.resolve(nullptr);
}

}  // namespace

// clang-format off
const services::CommandRows<CommandState>& commandRows() {
  static const services::CommandRows<CommandState> kRows = {
    {.name = "close",
     .command = handledBy(closeCommand), .builtIn = refusedBecause("the workspace holds no native resources")},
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
    // Hands over the pointer the bound command already uses; a separate table here would leave its
    // ids unknown to "close".
    context.state.manage(state->table);
    return {};
  };
  return record;
}

}  // namespace halvex::resources
