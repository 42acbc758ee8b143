#include "services/menu/menu_service.h"

#include <memory>

namespace halvex::menu {

using services::argument;
using services::optionalArgument;
using services::refusedBecause;

constexpr std::string_view kReason = "the shell's menu bar is fixed";

// clang-format off
const services::CommandRows<CommandState>& commandRows() {
  static const services::CommandRows<CommandState> kRows = {
    {.name = "append", .args = {argument("rid", "u32"), argument("kind", "item kind"), argument("items", "item[]")}, .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "create_default", .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "get", .args = {argument("rid", "u32"), argument("kind", "item kind"), argument("id", "string")}, .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "insert", .args = {argument("rid", "u32"), argument("kind", "item kind"), argument("items", "item[]"), argument("position", "u32")}, .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "is_checked", .args = {argument("rid", "u32")}, .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "is_enabled", .args = {argument("rid", "u32"), argument("kind", "item kind")}, .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "items", .args = {argument("rid", "u32"), argument("kind", "item kind")}, .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "new", .args = {argument("kind", "item kind"), argument("options", "item options"), argument("handler", "channel")}, .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "popup", .args = {argument("rid", "u32"), argument("kind", "item kind"), optionalArgument("window", "string", "the calling window"), optionalArgument("at", "position", "the pointer")}, .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "prepend", .args = {argument("rid", "u32"), argument("kind", "item kind"), argument("items", "item[]")}, .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "remove", .args = {argument("rid", "u32"), argument("kind", "item kind"), argument("item", "item")}, .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "remove_at", .args = {argument("rid", "u32"), argument("kind", "item kind"), argument("position", "u32")}, .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "set_accelerator", .args = {argument("rid", "u32"), argument("kind", "item kind"), argument("accelerator", "string or null")}, .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "set_as_app_menu", .args = {argument("rid", "u32")}, .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "set_as_help_menu_for_nsapp", .args = {argument("rid", "u32")}, .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "set_as_window_menu", .args = {argument("rid", "u32"), optionalArgument("window", "string", "the calling window")}, .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "set_as_windows_menu_for_nsapp", .args = {argument("rid", "u32")}, .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "set_checked", .args = {argument("rid", "u32"), argument("checked", "boolean")}, .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "set_enabled", .args = {argument("rid", "u32"), argument("kind", "item kind"), argument("enabled", "boolean")}, .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "set_icon", .args = {argument("rid", "u32"), argument("kind", "item kind"), argument("icon", "image or null")}, .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "set_text", .args = {argument("rid", "u32"), argument("kind", "item kind"), argument("text", "string")}, .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "text", .args = {argument("rid", "u32"), argument("kind", "item kind")}, .handler = nullptr, .builtIn = refusedBecause(kReason)},
  };
  return kRows;
}
// clang-format on

services::ServicePermissions permissions() {
  return {.commands = services::commandPermissions(commandRows()),
          .defaultGroup = std::vector<std::string>{"allow-new",
                                                   "allow-append",
                                                   "allow-prepend",
                                                   "allow-insert",
                                                   "allow-remove",
                                                   "allow-remove-at",
                                                   "allow-items",
                                                   "allow-get",
                                                   "allow-popup",
                                                   "allow-create-default",
                                                   "allow-set-as-app-menu",
                                                   "allow-set-as-window-menu",
                                                   "allow-text",
                                                   "allow-set-text",
                                                   "allow-is-enabled",
                                                   "allow-set-enabled",
                                                   "allow-set-accelerator",
                                                   "allow-set-as-windows-menu-for-nsapp",
                                                   "allow-set-as-help-menu-for-nsapp",
                                                   "allow-is-checked",
                                                   "allow-set-checked",
                                                   "allow-set-icon"},
          .standIns = {},
          .scopePermissions = {},
          .core = true};
}

services::ServiceRecord serviceRecord() {
  services::ServiceRecord record;
  record.name = std::string(kServiceName);
  record.commands = services::bindCommands(commandRows(), std::make_shared<CommandState>());
  record.permissions = permissions();
  return record;
}

}  // namespace halvex::menu
