/*
 * Describes the menu commands without carrying any of them out. Each row records a command's name
 * and arguments, marks it as not offered, and gives the built-in side a fixed refusal. The
 * permissions and the service record are both built from that one table, so a command is added or
 * renamed there first, and then in the default group, which is spelled out by hand. To offer a
 * command, its row would need a handler in place of the argument list.
 */
#include "services/menu/menu_service.h"

#include <memory>

namespace halvex::menu {

using services::argument;
using services::notOffered;
using services::optionalArgument;
using services::refusedBecause;

// Shared by every row's built-in side, so a change of wording here changes the refusal of all menu
// commands at once.
constexpr std::string_view kReason = "the shell's menu bar is fixed";

// clang-format off
const services::CommandRows<CommandState>& commandRows() {
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // and every caller sees the same rows. The argument lists differ in small ways that matter when
  // a row is copied: rid is in every row but create_default and new, and kind is missing from
  // create_default, the two checked commands and the four set_as commands. An optional argument
  // carries a third text that says what stands in when it is left out: for popup, the calling
  // window and the pointer.
  static const services::CommandRows<CommandState> kRows = {
    {.name = "append", .command = notOffered({argument("rid", "u32"), argument("kind", "item kind"), argument("items", "item[]")}), .builtIn = refusedBecause(kReason)},
    {.name = "create_default", .command = notOffered(), .builtIn = refusedBecause(kReason)},
    {.name = "get", .command = notOffered({argument("rid", "u32"), argument("kind", "item kind"), argument("id", "string")}), .builtIn = refusedBecause(kReason)},
    {.name = "insert", .command = notOffered({argument("rid", "u32"), argument("kind", "item kind"), argument("items", "item[]"), argument("position", "u32")}), .builtIn = refusedBecause(kReason)},
    {.name = "is_checked", .command = notOffered({argument("rid", "u32")}), .builtIn = refusedBecause(kReason)},
    {.name = "is_enabled", .command = notOffered({argument("rid", "u32"), argument("kind", "item kind")}), .builtIn = refusedBecause(kReason)},
    {.name = "items", .command = notOffered({argument("rid", "u32"), argument("kind", "item kind")}), .builtIn = refusedBecause(kReason)},
    {.name = "new", .command = notOffered({argument("kind", "item kind"), argument("options", "item options"), argument("handler", "channel")}), .builtIn = refusedBecause(kReason)},
    {.name = "popup", .command = notOffered({argument("rid", "u32"), argument("kind", "item kind"), optionalArgument("window", "string", "the calling window"), optionalArgument("at", "position", "the pointer")}), .builtIn = refusedBecause(kReason)},
    {.name = "prepend", .command = notOffered({argument("rid", "u32"), argument("kind", "item kind"), argument("items", "item[]")}), .builtIn = refusedBecause(kReason)},
    {.name = "remove", .command = notOffered({argument("rid", "u32"), argument("kind", "item kind"), argument("item", "item")}), .builtIn = refusedBecause(kReason)},
    {.name = "remove_at", .command = notOffered({argument("rid", "u32"), argument("kind", "item kind"), argument("position", "u32")}), .builtIn = refusedBecause(kReason)},
    {.name = "set_accelerator", .command = notOffered({argument("rid", "u32"), argument("kind", "item kind"), argument("accelerator", "string or null")}), .builtIn = refusedBecause(kReason)},
    {.name = "set_as_app_menu", .command = notOffered({argument("rid", "u32")}), .builtIn = refusedBecause(kReason)},
    {.name = "set_as_help_menu_for_nsapp", .command = notOffered({argument("rid", "u32")}), .builtIn = refusedBecause(kReason)},
    {.name = "set_as_window_menu", .command = notOffered({argument("rid", "u32"), optionalArgument("window", "string", "the calling window")}), .builtIn = refusedBecause(kReason)},
    {.name = "set_as_windows_menu_for_nsapp", .command = notOffered({argument("rid", "u32")}), .builtIn = refusedBecause(kReason)},
    {.name = "set_checked", .command = notOffered({argument("rid", "u32"), argument("checked", "boolean")}), .builtIn = refusedBecause(kReason)},
    {.name = "set_enabled", .command = notOffered({argument("rid", "u32"), argument("kind", "item kind"), argument("enabled", "boolean")}), .builtIn = refusedBecause(kReason)},
    {.name = "set_icon", .command = notOffered({argument("rid", "u32"), argument("kind", "item kind"), argument("icon", "image or null")}), .builtIn = refusedBecause(kReason)},
    {.name = "set_text", .command = notOffered({argument("rid", "u32"), argument("kind", "item kind"), argument("text", "string")}), .builtIn = refusedBecause(kReason)},
    {.name = "text", .command = notOffered({argument("rid", "u32"), argument("kind", "item kind")}), .builtIn = refusedBecause(kReason)},
  };
  return kRows;
}
// clang-format on

services::ServicePermissions permissions() {
  // Every row of the table has its entry in the default group, though in another order and with
  // dashes for underscores: set_as_windows_menu_for_nsapp becomes
  // allow-set-as-windows-menu-for-nsapp. Nothing here compares the two lists, so a renamed or
  // added row has to be followed by hand. Being in the group grants permission only; the command
  // is still not offered. The initialisers name their members and must keep the order in which the
  // struct declares them.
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

// Each call makes a new record with a command state of its own, while the rows behind it are the
// one shared table. The commands and the permissions are filled from that table separately, so
// neither step depends on the other having run.
services::ServiceRecord serviceRecord() {
  services::ServiceRecord record;
  record.name = std::string(kServiceName);
  record.commands = services::bindCommands(commandRows(), std::make_shared<CommandState>());
  record.permissions = permissions();
  return record;
}

}  // namespace halvex::menu
