#include "services/webview/webview_service.h"

#include <memory>

namespace halvex::webview {

using services::refusedBecause;

constexpr std::string_view kReason = "the shell alone manages its web view";

// clang-format off
const services::CommandRows<CommandState>& commandRows() {
  static const services::CommandRows<CommandState> kRows = {
    {.name = "clear_all_browsing_data", .argumentKeys = {}, .handler = nullptr, .permission = "allow-clear-all-browsing-data", .builtIn = refusedBecause(kReason)},
    {.name = "create_webview", .argumentKeys = {}, .handler = nullptr, .permission = "allow-create-webview", .builtIn = refusedBecause(kReason)},
    {.name = "create_webview_window", .argumentKeys = {}, .handler = nullptr, .permission = "allow-create-webview-window", .builtIn = refusedBecause(kReason)},
    {.name = "get_all_webviews", .argumentKeys = {}, .handler = nullptr, .permission = "allow-get-all-webviews", .builtIn = refusedBecause(kReason)},
    {.name = "internal_toggle_devtools", .argumentKeys = {}, .handler = nullptr, .permission = "allow-internal-toggle-devtools", .builtIn = refusedBecause(kReason)},
    {.name = "print", .argumentKeys = {}, .handler = nullptr, .permission = "allow-print", .builtIn = refusedBecause(kReason)},
    {.name = "reparent", .argumentKeys = {}, .handler = nullptr, .permission = "allow-reparent", .builtIn = refusedBecause(kReason)},
    {.name = "set_webview_auto_resize", .argumentKeys = {}, .handler = nullptr, .permission = "allow-set-webview-auto-resize", .builtIn = refusedBecause(kReason)},
    {.name = "set_webview_background_color", .argumentKeys = {}, .handler = nullptr, .permission = "allow-set-webview-background-color", .builtIn = refusedBecause(kReason)},
    {.name = "set_webview_focus", .argumentKeys = {}, .handler = nullptr, .permission = "allow-set-webview-focus", .builtIn = refusedBecause(kReason)},
    {.name = "set_webview_position", .argumentKeys = {}, .handler = nullptr, .permission = "allow-set-webview-position", .builtIn = refusedBecause(kReason)},
    {.name = "set_webview_size", .argumentKeys = {}, .handler = nullptr, .permission = "allow-set-webview-size", .builtIn = refusedBecause(kReason)},
    {.name = "set_webview_zoom", .argumentKeys = {}, .handler = nullptr, .permission = "allow-set-webview-zoom", .builtIn = refusedBecause(kReason)},
    {.name = "webview_close", .argumentKeys = {}, .handler = nullptr, .permission = "allow-webview-close", .builtIn = refusedBecause(kReason)},
    {.name = "webview_hide", .argumentKeys = {}, .handler = nullptr, .permission = "allow-webview-hide", .builtIn = refusedBecause(kReason)},
    {.name = "webview_position", .argumentKeys = {}, .handler = nullptr, .permission = "allow-webview-position", .builtIn = refusedBecause(kReason)},
    {.name = "webview_show", .argumentKeys = {}, .handler = nullptr, .permission = "allow-webview-show", .builtIn = refusedBecause(kReason)},
    {.name = "webview_size", .argumentKeys = {}, .handler = nullptr, .permission = "allow-webview-size", .builtIn = refusedBecause(kReason)},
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

}  // namespace halvex::webview
