// The dialog service's commands: one row per command of its permission manifest.
#pragma once

#include <string_view>

#include "services/command_table.h"

namespace halvex::dialog {

inline constexpr std::string_view kServiceName = "dialog";

// What the dialog commands share. Nothing yet: no command of the service is built on this platform.
struct CommandState {};

const services::CommandRows<CommandState>& commandRows();

// The manifest "dialog": its commands, the "ask" and "confirm" permissions of message, the default group.
services::ServicePermissions permissions();

}  // namespace halvex::dialog
