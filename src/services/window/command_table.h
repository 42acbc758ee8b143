// The window service's commands: one row per command of the manifest "core:window".
#pragma once

#include <string_view>

#include "services/command_table.h"
#include "services/window/commands.h"

namespace halvex::window {

inline constexpr std::string_view kServiceName = "window";

const services::CommandRows<CommandState>& commandRows();

// The manifest "core:window": its commands and its default group.
services::ServicePermissions permissions();

}  // namespace halvex::window
