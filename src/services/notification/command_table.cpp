#include "services/notification/command_table.h"

namespace halvex::notification {

using services::grantedBecause;

// The built-in policy grants the whole set to the workspace's pages: the workspace tells the user about new
// mail, mentions and reminders through the system's notification centre, as a native mail client would, and
// the page's notification library needs every command to offer the standard `Notification` interface.
// Rows are in the order of the manifest's default group.
// clang-format off
const services::CommandRows<CommandState>& commandRows() {
  static const services::CommandRows<CommandState> kRows = {
    {.name = "is_permission_granted", .argumentKeys = {}, .handler = isPermissionGranted,
     .permission = "allow-is-permission-granted", .builtIn = grantedBecause("Notification.permission")},
    {.name = "request_permission", .argumentKeys = {}, .handler = requestPermission,
     .permission = "allow-request-permission", .builtIn = grantedBecause("Notification.requestPermission()")},
    {.name = "notify", .argumentKeys = {"options"}, .handler = notify,
     .permission = "allow-notify", .builtIn = grantedBecause("new Notification(...)")},
    {.name = "register_action_types", .argumentKeys = {}, .handler = nullptr,
     .permission = "allow-register-action-types", .builtIn = grantedBecause("reply and archive buttons")},
    {.name = "register_listener", .argumentKeys = {}, .handler = nullptr,
     .permission = "allow-register-listener", .builtIn = grantedBecause("clicks on notifications")},
    {.name = "cancel", .argumentKeys = {}, .handler = nullptr,
     .permission = "allow-cancel", .builtIn = grantedBecause("withdraw a scheduled reminder")},
    {.name = "get_pending", .argumentKeys = {}, .handler = nullptr,
     .permission = "allow-get-pending", .builtIn = grantedBecause("list scheduled reminders")},
    {.name = "remove_active", .argumentKeys = {}, .handler = nullptr,
     .permission = "allow-remove-active", .builtIn = grantedBecause("clear mail read elsewhere")},
    {.name = "get_active", .argumentKeys = {}, .handler = nullptr,
     .permission = "allow-get-active", .builtIn = grantedBecause("clear mail read elsewhere")},
    {.name = "check_permissions", .argumentKeys = {}, .handler = nullptr,
     .permission = "allow-check-permissions", .builtIn = grantedBecause("the settings screen's state")},
    {.name = "show", .argumentKeys = {}, .handler = nullptr,
     .permission = "allow-show", .builtIn = grantedBecause("show a built notification")},
    {.name = "batch", .argumentKeys = {}, .handler = nullptr,
     .permission = "allow-batch", .builtIn = grantedBecause("several at once, after a sync")},
    {.name = "list_channels", .argumentKeys = {}, .handler = nullptr,
     .permission = "allow-list-channels", .builtIn = grantedBecause("the library's channels")},
    {.name = "delete_channel", .argumentKeys = {}, .handler = nullptr,
     .permission = "allow-delete-channel", .builtIn = grantedBecause("the library's channels")},
    {.name = "create_channel", .argumentKeys = {}, .handler = nullptr,
     .permission = "allow-create-channel", .builtIn = grantedBecause("the library's channels")},
    {.name = "permission_state", .argumentKeys = {}, .handler = nullptr,
     .permission = "allow-permission-state", .builtIn = grantedBecause("Notification.permission")},
  };
  return kRows;
}
// clang-format on

services::ServicePermissions permissions() {
  // The default group is every permission of the manifest, in row order.
  std::vector<std::string_view> group;
  for (const auto& row : commandRows()) group.push_back(row.permission);
  return {.service = kServiceName,
          .commands = services::commandPermissions(commandRows()),
          .defaultGroup = std::move(group),
          .standIns = {},
          .scopePermissions = {}};
}

}  // namespace halvex::notification
