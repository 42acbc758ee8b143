#include "services/menu/menu_service.h"

#include <memory>

namespace halvex::menu {

using services::refusedBecause;

constexpr std::string_view kReason = "the shell's menu bar is fixed";

// clang-format off
const services::CommandRows<CommandState>& commandRows() {
  static const services::CommandRows<CommandState> kRows = {
    {.name = "append", .argumentKeys = {}, .handler = nullptr, .permission = "allow-append", .builtIn = refusedBecause(kReason)},
    {.name = "create_default", .argumentKeys = {}, .handler = nullptr, .permission = "allow-create-default", .builtIn = refusedBecause(kReason)},
    {.name = "get", .argumentKeys = {}, .handler = nullptr, .permission = "allow-get", .builtIn = refusedBecause(kReason)},
    {.name = "insert", .argumentKeys = {}, .handler = nullptr, .permission = "allow-insert", .builtIn = refusedBecause(kReason)},
    {.name = "is_checked", .argumentKeys = {}, .handler = nullptr, .permission = "allow-is-checked", .builtIn = refusedBecause(kReason)},
    {.name = "is_enabled", .argumentKeys = {}, .handler = nullptr, .permission = "allow-is-enabled", .builtIn = refusedBecause(kReason)},
    {.name = "items", .argumentKeys = {}, .handler = nullptr, .permission = "allow-items", .builtIn = refusedBecause(kReason)},
    {.name = "new", .argumentKeys = {}, .handler = nullptr, .permission = "allow-new", .builtIn = refusedBecause(kReason)},
    {.name = "popup", .argumentKeys = {}, .handler = nullptr, .permission = "allow-popup", .builtIn = refusedBecause(kReason)},
    {.name = "prepend", .argumentKeys = {}, .handler = nullptr, .permission = "allow-prepend", .builtIn = refusedBecause(kReason)},
    {.name = "remove", .argumentKeys = {}, .handler = nullptr, .permission = "allow-remove", .builtIn = refusedBecause(kReason)},
    {.name = "remove_at", .argumentKeys = {}, .handler = nullptr, .permission = "allow-remove-at", .builtIn = refusedBecause(kReason)},
    {.name = "set_accelerator", .argumentKeys = {}, .handler = nullptr, .permission = "allow-set-accelerator", .builtIn = refusedBecause(kReason)},
    {.name = "set_as_app_menu", .argumentKeys = {}, .handler = nullptr, .permission = "allow-set-as-app-menu", .builtIn = refusedBecause(kReason)},
    {.name = "set_as_help_menu_for_nsapp", .argumentKeys = {}, .handler = nullptr, .permission = "allow-set-as-help-menu-for-nsapp", .builtIn = refusedBecause(kReason)},
    {.name = "set_as_window_menu", .argumentKeys = {}, .handler = nullptr, .permission = "allow-set-as-window-menu", .builtIn = refusedBecause(kReason)},
    {.name = "set_as_windows_menu_for_nsapp", .argumentKeys = {}, .handler = nullptr, .permission = "allow-set-as-windows-menu-for-nsapp", .builtIn = refusedBecause(kReason)},
    {.name = "set_checked", .argumentKeys = {}, .handler = nullptr, .permission = "allow-set-checked", .builtIn = refusedBecause(kReason)},
    {.name = "set_enabled", .argumentKeys = {}, .handler = nullptr, .permission = "allow-set-enabled", .builtIn = refusedBecause(kReason)},
    {.name = "set_icon", .argumentKeys = {}, .handler = nullptr, .permission = "allow-set-icon", .builtIn = refusedBecause(kReason)},
    {.name = "set_text", .argumentKeys = {}, .handler = nullptr, .permission = "allow-set-text", .builtIn = refusedBecause(kReason)},
    {.name = "text", .argumentKeys = {}, .handler = nullptr, .permission = "allow-text", .builtIn = refusedBecause(kReason)},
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

}  // namespace halvex::menu
