// The opener's commands: one row per command of its permission manifest.
#pragma once

#include <string_view>

#include "services/command_table.h"
#include "services/opener/commands.h"

namespace halvex::opener {

inline constexpr std::string_view kServiceName = "opener";

const services::CommandRows<CommandState>& commandRows();

// The manifest "opener": its commands, the stock "allow-default-urls" scope and the default group.
services::ServicePermissions permissions();

}  // namespace halvex::opener
