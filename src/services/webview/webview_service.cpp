/*
 * Registers the web view commands from a single table that serves both the dispatcher and the
 * permissions, so the two cannot list different commands. No row has a handler, and a command that
 * policy allows is still answered as not found. The record is assembled from the table, an empty
 * command state and the permission manifest, with nothing for setup to prepare.
 */
#include "services/webview/webview_service.h"

#include <memory>

namespace halvex::webview {

using services::argument;
using services::notOffered;
using services::optionalArgument;
using services::refusedBecause;

// One text shared by the rows, so that the refusal reads the same whichever command was asked for.
constexpr std::string_view kReason = "the shell alone manages its web view";

// clang-format off
const services::CommandRows<CommandState>& commandRows() {
  // Built on the first call and kept for the life of the program. Rows are sorted by name, which
  // makes a missing or doubled command easy to spot. The argument lists describe what a call would
  // carry even though nothing handles it: reparent, for example, requires window, while its label
  // may be left out and then means the calling web view.
  static const services::CommandRows<CommandState> kRows = {
    {.name = "clear_all_browsing_data", .command = notOffered(), .builtIn = refusedBecause(kReason)},
    {.name = "create_webview", .command = notOffered({argument("windowLabel", "string"), argument("options", "web view options")}), .builtIn = refusedBecause(kReason)},
    {.name = "create_webview_window", .command = notOffered({argument("options", "window and web view options")}), .builtIn = refusedBecause(kReason)},
    {.name = "get_all_webviews", .command = notOffered(), .builtIn = refusedBecause(kReason)},
    {.name = "internal_toggle_devtools", .command = notOffered({optionalArgument("label", "string", "the calling web view")}), .builtIn = refusedBecause(kReason)},
    {.name = "print", .command = notOffered({optionalArgument("label", "string", "the calling web view")}), .builtIn = refusedBecause(kReason)},
    {.name = "reparent", .command = notOffered({optionalArgument("label", "string", "the calling web view"), argument("window", "string")}), .builtIn = refusedBecause(kReason)},
    {.name = "set_webview_auto_resize", .command = notOffered({optionalArgument("label", "string", "the calling web view"), argument("value", "boolean")}), .builtIn = refusedBecause(kReason)},
    {.name = "set_webview_background_color", .command = notOffered({optionalArgument("label", "string", "the calling web view"), argument("value", "colour or null")}), .builtIn = refusedBecause(kReason)},
    {.name = "set_webview_focus", .command = notOffered({optionalArgument("label", "string", "the calling web view")}), .builtIn = refusedBecause(kReason)},
    {.name = "set_webview_position", .command = notOffered({optionalArgument("label", "string", "the calling web view"), argument("value", "position")}), .builtIn = refusedBecause(kReason)},
    {.name = "set_webview_size", .command = notOffered({optionalArgument("label", "string", "the calling web view"), argument("value", "size")}), .builtIn = refusedBecause(kReason)},
    {.name = "set_webview_zoom", .command = notOffered({optionalArgument("label", "string", "the calling web view"), argument("value", "f64")}), .builtIn = refusedBecause(kReason)},
    {.name = "webview_close", .command = notOffered({optionalArgument("label", "string", "the calling web view")}), .builtIn = refusedBecause(kReason)},
    {.name = "webview_hide", .command = notOffered({optionalArgument("label", "string", "the calling web view")}), .builtIn = refusedBecause(kReason)},
    {.name = "webview_position", .command = notOffered({optionalArgument("label", "string", "the calling web view")}), .builtIn = refusedBecause(kReason)},
    {.name = "webview_show", .command = notOffered({optionalArgument("label", "string", "the calling web view")}), .builtIn = refusedBecause(kReason)},
    {.name = "webview_size", .command = notOffered({optionalArgument("label", "string", "the calling web view")}), .builtIn = refusedBecause(kReason)},
  };
  // Returned by reference to the static table, so callers may keep the reference and repeated
  // calls do not rebuild the rows.
  return kRows;
}
// clang-format on

services::ServicePermissions permissions() {
  // Permission names follow the command names with hyphens for underscores: get_all_webviews
  // becomes allow-get-all-webviews. A renamed row therefore needs its entry here renamed too.
  // Being in the default group only lets a call past the policy; these four commands have no
  // handler, so they are still answered as not found.
  return {.commands = services::commandPermissions(commandRows()),
          .defaultGroup = std::vector<std::string>{"allow-get-all-webviews", "allow-webview-position",
                                                   "allow-webview-size", "allow-internal-toggle-devtools"},
          .standIns = {},
          .scopePermissions = {},
          .core = true};
}

// Builds a fresh record on each call; page script and setup keep the defaults of the record type,
// as this service needs neither.
services::ServiceRecord serviceRecord() {
  services::ServiceRecord record;
  record.name = std::string(kServiceName);
  // The command state is an empty struct, created only because binding a table takes a shared
  // state.
  record.commands = services::bindCommands(commandRows(), std::make_shared<CommandState>());
  record.permissions = permissions();
  return record;
}

}  // namespace halvex::webview
