// The notification service's commands: one row per command of its permission manifest.
#pragma once

#include <string_view>

#include "services/command_table.h"
#include "services/notification/commands.h"

namespace halvex::notification {

inline constexpr std::string_view kServiceName = "notification";

const services::CommandRows<CommandState>& commandRows();

// The manifest "notification": every command, and the default group of all their permissions.
services::ServicePermissions permissions();

}  // namespace halvex::notification
