// The event service's commands: one row per command of the manifest "core:event".
#pragma once

#include <string_view>

#include "services/command_table.h"
#include "services/event/commands.h"

namespace halvex::event {

inline constexpr std::string_view kServiceName = "event";

const services::CommandRows<CommandState>& commandRows();

// The manifest "core:event": its commands and its default group.
services::ServicePermissions permissions();

}  // namespace halvex::event
