// The built-in web view service: the registration record of "webview".
//
// The service exists so that its commands reach it and are answered; this host implements none of them
// yet, so each is answered "Command {name} not found" once a policy lets it through.
#pragma once

#include <string_view>

#include "services/command_table.h"
#include "services/service_record.h"

namespace halvex::webview {

inline constexpr std::string_view kServiceName = "webview";

// The commands have no state.
struct CommandState {};

// One row per command of the manifest "core:webview".
const services::CommandRows<CommandState>& commandRows();

// The manifest "core:webview": its commands and its default group.
services::ServicePermissions permissions();

services::ServiceRecord serviceRecord();

}  // namespace halvex::webview
