/*
 * Registers the menu service as a set of known command names that are all refused. No row has a
 * handler; each carries a refusal built from one shared reason. serviceRecord ties the parts
 * together: it binds the table to a fresh state and attaches the permissions, which are derived
 * from the same table. Only the default group is a separate list, and it has to follow the table
 * by hand.
 */
#include "services/menu/menu_service.h"

#include <memory>

namespace halvex::menu {

using services::refusedBecause;

// The view refers to a string literal, so it stays valid however long a row keeps it.
constexpr std::string_view kReason = "the shell's menu bar is fixed";

// clang-format off
const services::CommandRows<CommandState>& commandRows() {
  // A function-local static is initialized once, on the first call, even if several threads arrive
  // together. Later calls return the same table, so serviceRecord and permissions see identical
  // rows. To implement a command, its row needs a handler in place of the null one; the name has
  // to stay as it is, since the permission in the default group is spelled after it.
  static const services::CommandRows<CommandState> kRows = {
    {.name = "append", .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "create_default", .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "get", .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "insert", .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "is_checked", .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "is_enabled", .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "items", .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "new", .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "popup", .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "prepend", .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "remove", .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "remove_at", .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "set_accelerator", .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "set_as_app_menu", .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "set_as_help_menu_for_nsapp", .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "set_as_window_menu", .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "set_as_windows_menu_for_nsapp", .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "set_checked", .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "set_enabled", .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "set_icon", .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "set_text", .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "text", .handler = nullptr, .builtIn = refusedBecause(kReason)},
  };
  return kRows;
}
// clang-format on

services::ServicePermissions permissions() {
  // The command permissions come from the table, while the default group is typed out, in an order
  // of its own. It currently has an entry for each row, for example allow-remove-at for remove_at
  // and allow-set-as-app-menu for set_as_app_menu. A command added to the table does not enter the
  // group by itself. The designated initializers must keep the order in which the members are
  // declared, or the code does not compile.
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

// Each call makes an independent record with a state of its own; only the command table is shared
// between calls.
services::ServiceRecord serviceRecord() {
  services::ServiceRecord record;
  record.name = std::string(kServiceName);
  // The state's type must be the one the rows are declared with. No handler in the table uses it,
  // so it serves only to complete the binding.
  record.commands = services::bindCommands(commandRows(), std::make_shared<CommandState>());
  // No setup is assigned, unlike in the event service, because this service places nothing in the
  // application's state.
  record.permissions = permissions();
  return record;
}

}  // namespace halvex::menu
