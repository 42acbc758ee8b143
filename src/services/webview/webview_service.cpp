/*
 * Registers the web view commands by name while giving none of them a handler. One table feeds
 * both halves of the record: bindCommands makes the dispatch entries from it and
 * commandPermissions the permission list, so a row added there shows up in both.
 */
#include "services/webview/webview_service.h"

#include <memory>

namespace halvex::webview {

using services::refusedBecause;

constexpr std::string_view kReason = "the shell alone manages its web view";

// clang-format off
const services::CommandRows<CommandState>& commandRows() {
  // Built once, on the first call, even if threads race for it; callers share the one table by
  // reference.
  static const services::CommandRows<CommandState> kRows = {
    {.name = "clear_all_browsing_data", .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "create_webview", .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "create_webview_window", .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "get_all_webviews", .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "internal_toggle_devtools", .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "print", .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "reparent", .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "set_webview_auto_resize", .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "set_webview_background_color", .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "set_webview_focus", .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "set_webview_position", .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "set_webview_size", .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "set_webview_zoom", .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "webview_close", .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "webview_hide", .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "webview_position", .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "webview_show", .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "webview_size", .handler = nullptr, .builtIn = refusedBecause(kReason)},
  };
  return kRows;
}
// clang-format on

services::ServicePermissions permissions() {
  // A permission is named "allow-" plus the command with hyphens, so get_all_webviews becomes
  // allow-get-all-webviews. The group is written by hand and has to follow a rename in the table.
  // Listing a command here grants permission only: all four still have a null handler.
  return {.commands = services::commandPermissions(commandRows()),
          .defaultGroup = std::vector<std::string>{"allow-get-all-webviews", "allow-webview-position",
                                                   "allow-webview-size", "allow-internal-toggle-devtools"},
          .standIns = {},
          .scopePermissions = {},
          .core = true};
}

services::ServiceRecord serviceRecord() {
  services::ServiceRecord record;
  record.name = std::string(kServiceName);
  // The binding takes a shared state for the handlers, so an empty CommandState is passed although
  // no row would read it.
  record.commands = services::bindCommands(commandRows(), std::make_shared<CommandState>());
  record.permissions = permissions();
  return record;
}

}  // namespace halvex::webview
