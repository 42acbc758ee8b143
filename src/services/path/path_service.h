// The built-in path service: the registration record of "path".
#pragma once

#include <string_view>

#include "services/command_table.h"
#include "services/path/commands.h"
#include "services/service_record.h"

namespace halvex::path {

inline constexpr std::string_view kServiceName = "path";

// One row per command of the manifest "core:path"; all eight are implemented.
const services::CommandRows<CommandState>& commandRows();

// The manifest "core:path": its commands and its default group.
services::ServicePermissions permissions();

// The "path" service, reading the user's own directories through `system`, the platform's binding (the
// session's XDG directories), which must be given for a record the application registers. Its page script
// (the separators) is one of the built-in scripts (ipc::builtInServicePageScripts).
services::ServiceRecord serviceRecord(SystemDirectories system);

}  // namespace halvex::path
