/*
 * Answers the page's questions about the program's name, identifier and versions, and lists the
 * family's other commands without handlers. serviceRecord creates one CommandState, binds the
 * table's handlers to it and returns the record, whose setup later fills in the package details
 * the handlers read. The dispatcher's commands and the policy's permissions are both derived from
 * the one table, and the built-in policy refuses every row.
 */
#include "services/app/app_service.h"

#include <memory>

namespace halvex::app_info {
namespace {

using services::argument;
using services::handledBy;
using services::notOffered;
using services::refusedBecause;

constexpr std::string_view kReason = "the workspace does not need the shell's identity";

// The three parameters match PlainHandler, so handledBy picks the overload that decodes no
// arguments, and the request goes unread.
void versionCommand(const std::shared_ptr<CommandState>& state, ipc::Request, ipc::Responder responder) {
  responder.resolve(state->package.version.toString());
}

void nameCommand(const std::shared_ptr<CommandState>& state, ipc::Request, ipc::Responder responder) {
  responder.resolve(state->package.name);
}

void identifierCommand(const std::shared_ptr<CommandState>& state, ipc::Request, ipc::Responder responder) {
  responder.resolve(state->package.identifier);
}

// The bridge is part of this program and changes only with it, so it carries the program's version.
void bridgeVersionCommand(const std::shared_ptr<CommandState>& state, ipc::Request,
                          ipc::Responder responder) {
  responder.resolve(state->package.version.toString());
}

}  // namespace

// clang-format off
const services::CommandRows<CommandState>& commandRows() {
  // Built on the first call and then kept, so the references handed out stay valid. A row made
  // with notOffered still yields a permission but never enters the dispatcher's table, because
  // bindCommands skips it.
  static const services::CommandRows<CommandState> kRows = {
    {.name = "app_hide", .command = notOffered(), .builtIn = refusedBecause(kReason)},
    {.name = "app_show", .command = notOffered(), .builtIn = refusedBecause(kReason)},
    {.name = "bundle_type", .command = notOffered(), .builtIn = refusedBecause(kReason)},
    {.name = "default_window_icon", .command = notOffered(), .builtIn = refusedBecause(kReason)},
    {.name = "exit",
     .command = notOffered({argument("code", "i32")}), .builtIn = refusedBecause(kReason)},
    {.name = "fetch_data_store_identifiers", .command = notOffered(), .builtIn = refusedBecause(kReason)},
    {.name = "identifier", .command = handledBy(identifierCommand), .builtIn = refusedBecause(kReason)},
    {.name = "name", .command = handledBy(nameCommand), .builtIn = refusedBecause(kReason)},
    {.name = "register_listener",
     .command = notOffered({argument("event", "string"), argument("handler", "channel")}), .builtIn = refusedBecause(kReason)},
    {.name = "remove_data_store",
     .command = notOffered({argument("uuid", "16 bytes")}), .builtIn = refusedBecause(kReason)},
    {.name = "remove_listener",
     .command = notOffered({argument("event", "string"), argument("channelId", "u32")}), .builtIn = refusedBecause(kReason)},
    {.name = "set_app_theme",
     .command = notOffered({argument("theme", "theme or null")}), .builtIn = refusedBecause(kReason)},
    {.name = "set_dock_visibility",
     .command = notOffered({argument("visible", "boolean")}), .builtIn = refusedBecause(kReason)},
    {.name = "supports_multiple_windows", .command = notOffered(), .builtIn = refusedBecause(kReason)},
    {.name = "bridge_version", .command = handledBy(bridgeVersionCommand), .builtIn = refusedBecause(kReason)},
    {.name = "version", .command = handledBy(versionCommand), .builtIn = refusedBecause(kReason)},
  };
  return kRows;
}
// clang-format on

services::ServicePermissions permissions() {
  // The default group also names commands without a handler: allow-bundle-type permits
  // bundle_type, yet a call to it still finds no command.
  return {.commands = services::commandPermissions(commandRows()),
          .defaultGroup =
              std::vector<std::string>{"allow-version", "allow-name", "allow-bridge-version",
                                       "allow-identifier", "allow-bundle-type", "allow-register-listener",
                                       "allow-remove-listener", "allow-supports-multiple-windows"},
          .standIns = {},
          .scopePermissions = {},
          .core = true};
}

services::ServiceRecord serviceRecord() {
  // The bound handlers and the setup closure share ownership of this state, so it outlives this
  // function and both see the same object.
  auto state = std::make_shared<CommandState>();
  services::ServiceRecord record;
  record.name = std::string(kServiceName);
  record.commands = services::bindCommands(commandRows(), state);
  record.permissions = permissions();
  // Until this runs the state holds a default package. Handlers read it at call time, which is why
  // the commands can be bound first.
  record.setup = [state](services::ServiceContext& context) -> Result<void> {
    state->package = context.package;
    return {};
  };
  return record;
}

}  // namespace halvex::app_info
