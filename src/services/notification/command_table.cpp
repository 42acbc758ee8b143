#include "services/notification/command_table.h"

namespace halvex::notification {

using services::argument;
using services::grantedBecause;
using services::handledBy;
using services::notOffered;
using services::optionalArgument;

// The built-in policy grants the whole set to the workspace's pages: the workspace tells the user about new
// mail, mentions and reminders through the system's notification centre, as a native mail client would, and
// the page's notification library needs every command to offer the standard `Notification` interface.
// Rows are in the order of the manifest's default group.
// clang-format off
const services::CommandRows<CommandState>& commandRows() {
  static const services::CommandRows<CommandState> kRows = {
    {.name = "is_permission_granted", .command = handledBy(isPermissionGranted),
     .builtIn = grantedBecause("Notification.permission")},
    {.name = "request_permission", .command = handledBy(requestPermission),
     .builtIn = grantedBecause("Notification.requestPermission()")},
    {.name = "notify",
     .command = handledBy(notify), .builtIn = grantedBecause("new Notification(...)")},
    {.name = "register_action_types", .command = notOffered({argument("types", "action type[]")}),
     .builtIn = grantedBecause("reply and archive buttons")},
    {.name = "register_listener",
     .command = notOffered({argument("event", "string"), argument("handler", "channel")}), .builtIn = grantedBecause("clicks on notifications")},
    {.name = "cancel",
     .command = notOffered({optionalArgument("notifications", "i32[]", "all of them")}), .builtIn = grantedBecause("withdraw a scheduled reminder")},
    {.name = "get_pending", .command = notOffered(), .builtIn = grantedBecause("list scheduled reminders")},
    {.name = "remove_active",
     .command = notOffered({optionalArgument("notifications", "i32[]", "all of them")}), .builtIn = grantedBecause("clear mail read elsewhere")},
    {.name = "get_active", .command = notOffered(), .builtIn = grantedBecause("clear mail read elsewhere")},
    {.name = "check_permissions", .command = notOffered(),
     .builtIn = grantedBecause("the settings screen's state")},
    {.name = "show", .command = notOffered(), .builtIn = grantedBecause("show a built notification")},
    {.name = "batch", .command = notOffered(), .builtIn = grantedBecause("several at once, after a sync")},
    {.name = "list_channels", .command = notOffered(), .builtIn = grantedBecause("the library's channels")},
    {.name = "delete_channel",
     .command = notOffered({argument("id", "string")}), .builtIn = grantedBecause("the library's channels")},
    {.name = "create_channel",
     .command = notOffered({argument("id", "string"),
              argument("name", "string"),
              optionalArgument("importance", "u8", "the default importance"),
              optionalArgument("description", "string", "none"),
              optionalArgument("sound", "string", "none"),
              optionalArgument("lights", "boolean", "false"),
              optionalArgument("lightColor", "string", "none"),
              optionalArgument("vibration", "boolean", "false"),
              optionalArgument("visibility", "i8", "none")}), .builtIn = grantedBecause("the library's channels")},
    {.name = "permission_state", .command = notOffered(), .builtIn = grantedBecause("Notification.permission")},
  };
  return kRows;
}
// clang-format on

services::ServicePermissions permissions() {
  // The default group is every permission of the manifest, in row order.
  std::vector<std::string> group;
  for (const auto& row : commandRows()) group.push_back(services::allowPermission(row.name));
  return {.commands = services::commandPermissions(commandRows()),
          .defaultGroup = std::move(group),
          .standIns = {},
          .scopePermissions = {}};
}

}  // namespace halvex::notification
