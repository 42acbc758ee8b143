// The opener's commands: one row per command of its permission manifest.
#pragma once

#include <cstdint>
#include <string_view>

#include "services/command_table.h"
#include "services/opener/commands.h"

namespace halvex::opener {

inline constexpr std::string_view kServiceName = "opener";

// The built-in policy's scope that narrows open_url to the workspace's mail-account connection pages. The
// policy holds the scope's entries (they name the service host); open_url enforces them.
inline constexpr std::uint64_t kMailConnectScope = 1;

const services::CommandRows<CommandState>& commandRows();

// The manifest "opener": its commands, the stock "allow-default-urls" scope and the default group.
services::ServicePermissions permissions();

}  // namespace halvex::opener
