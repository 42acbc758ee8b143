#include "services/webview/webview_service.h"

#include <memory>

namespace halvex::webview {

using services::argument;
using services::optionalArgument;
using services::refusedBecause;

constexpr std::string_view kReason = "the shell alone manages its web view";

// clang-format off
const services::CommandRows<CommandState>& commandRows() {
  static const services::CommandRows<CommandState> kRows = {
    {.name = "clear_all_browsing_data", .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "create_webview", .args = {argument("windowLabel", "string"), argument("options", "web view options")}, .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "create_webview_window", .args = {argument("options", "window and web view options")}, .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "get_all_webviews", .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "internal_toggle_devtools", .args = {optionalArgument("label", "string", "the calling web view")}, .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "print", .args = {optionalArgument("label", "string", "the calling web view")}, .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "reparent", .args = {optionalArgument("label", "string", "the calling web view"), argument("window", "string")}, .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "set_webview_auto_resize", .args = {optionalArgument("label", "string", "the calling web view"), argument("value", "boolean")}, .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "set_webview_background_color", .args = {optionalArgument("label", "string", "the calling web view"), argument("value", "colour or null")}, .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "set_webview_focus", .args = {optionalArgument("label", "string", "the calling web view")}, .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "set_webview_position", .args = {optionalArgument("label", "string", "the calling web view"), argument("value", "position")}, .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "set_webview_size", .args = {optionalArgument("label", "string", "the calling web view"), argument("value", "size")}, .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "set_webview_zoom", .args = {optionalArgument("label", "string", "the calling web view"), argument("value", "f64")}, .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "webview_close", .args = {optionalArgument("label", "string", "the calling web view")}, .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "webview_hide", .args = {optionalArgument("label", "string", "the calling web view")}, .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "webview_position", .args = {optionalArgument("label", "string", "the calling web view")}, .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "webview_show", .args = {optionalArgument("label", "string", "the calling web view")}, .handler = nullptr, .builtIn = refusedBecause(kReason)},
    {.name = "webview_size", .args = {optionalArgument("label", "string", "the calling web view")}, .handler = nullptr, .builtIn = refusedBecause(kReason)},
  };
  return kRows;
}
// clang-format on

services::ServicePermissions permissions() {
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
  record.commands = services::bindCommands(commandRows(), std::make_shared<CommandState>());
  record.permissions = permissions();
  return record;
}

}  // namespace halvex::webview
