#include "services/app/app_service.h"

#include <memory>

namespace halvex::app_info {
namespace {

using services::refusedBecause;

constexpr std::string_view kReason = "the workspace does not need the shell's identity";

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
  static const services::CommandRows<CommandState> kRows = {
    {.name = "app_hide", .argumentKeys = {}, .handler = nullptr, .permission = "allow-app-hide", .builtIn = refusedBecause(kReason)},
    {.name = "app_show", .argumentKeys = {}, .handler = nullptr, .permission = "allow-app-show", .builtIn = refusedBecause(kReason)},
    {.name = "bundle_type", .argumentKeys = {}, .handler = nullptr, .permission = "allow-bundle-type", .builtIn = refusedBecause(kReason)},
    {.name = "default_window_icon", .argumentKeys = {}, .handler = nullptr, .permission = "allow-default-window-icon", .builtIn = refusedBecause(kReason)},
    {.name = "exit", .argumentKeys = {}, .handler = nullptr, .permission = "allow-exit", .builtIn = refusedBecause(kReason)},
    {.name = "fetch_data_store_identifiers", .argumentKeys = {}, .handler = nullptr, .permission = "allow-fetch-data-store-identifiers", .builtIn = refusedBecause(kReason)},
    {.name = "identifier", .argumentKeys = {}, .handler = identifierCommand, .permission = "allow-identifier", .builtIn = refusedBecause(kReason)},
    {.name = "name", .argumentKeys = {}, .handler = nameCommand, .permission = "allow-name", .builtIn = refusedBecause(kReason)},
    {.name = "register_listener", .argumentKeys = {}, .handler = nullptr, .permission = "allow-register-listener", .builtIn = refusedBecause(kReason)},
    {.name = "remove_data_store", .argumentKeys = {}, .handler = nullptr, .permission = "allow-remove-data-store", .builtIn = refusedBecause(kReason)},
    {.name = "remove_listener", .argumentKeys = {}, .handler = nullptr, .permission = "allow-remove-listener", .builtIn = refusedBecause(kReason)},
    {.name = "set_app_theme", .argumentKeys = {}, .handler = nullptr, .permission = "allow-set-app-theme", .builtIn = refusedBecause(kReason)},
    {.name = "set_dock_visibility", .argumentKeys = {}, .handler = nullptr, .permission = "allow-set-dock-visibility", .builtIn = refusedBecause(kReason)},
    {.name = "supports_multiple_windows", .argumentKeys = {}, .handler = nullptr, .permission = "allow-supports-multiple-windows", .builtIn = refusedBecause(kReason)},
    {.name = "bridge_version", .argumentKeys = {}, .handler = bridgeVersionCommand, .permission = "allow-bridge-version", .builtIn = refusedBecause(kReason)},
    {.name = "version", .argumentKeys = {}, .handler = versionCommand, .permission = "allow-version", .builtIn = refusedBecause(kReason)},
  };
  return kRows;
}
// clang-format on

services::ServiceRecord serviceRecord() {
  auto state = std::make_shared<CommandState>();
  services::ServiceRecord record;
  record.name = std::string(kServiceName);
  record.commands = services::bindCommands(commandRows(), state);
  record.setup = [state](services::ServiceContext& context) -> Result<void> {
    state->package = context.package;
    return {};
  };
  return record;
}

}  // namespace halvex::app_info
