// The updater's commands: one row per command of its permission manifest.
#pragma once

#include <string_view>

#include "services/command_table.h"
#include "services/updater/commands.h"

namespace halvex::updater {

inline constexpr std::string_view kServiceName = "updater";

const services::CommandRows<CommandState>& commandRows();

// The manifest "updater": its commands and their default group.
services::ServicePermissions permissions();

}  // namespace halvex::updater
