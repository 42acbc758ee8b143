// The built-in app service: the registration record of "app".
#pragma once

#include <string_view>

#include "services/command_table.h"
#include "services/service_record.h"

namespace halvex::app_info {

inline constexpr std::string_view kServiceName = "app";

// What the app commands answer; filled by the service's setup, before any command can be called.
struct CommandState {
  services::PackageInfo package;
};

// One row per command of the manifest "core:app". Implemented: version, name, identifier and
// bridge_version; the others are answered "Command {name} not found".
const services::CommandRows<CommandState>& commandRows();

// The manifest "core:app": its commands and its default group.
services::ServicePermissions permissions();

services::ServiceRecord serviceRecord();

}  // namespace halvex::app_info
