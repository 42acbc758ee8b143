// The dialog service's commands: one row per command of its permission manifest.
#pragma once

#include <memory>
#include <string_view>

#include "services/command_table.h"
#include "services/dialog/dialogs.h"
#include "services/dialog/file_access_scope.h"

namespace halvex::dialog {

inline constexpr std::string_view kServiceName = "dialog";

// What the dialog commands share. `dialogs` is set by the service's setup, which runs on the main thread
// before any command can be called.
struct CommandState {
  std::shared_ptr<const Dialogs> dialogs;
  std::shared_ptr<FileAccessScope> scope = std::make_shared<FileAccessScope>();
};

const services::CommandRows<CommandState>& commandRows();

// The manifest "dialog": its commands, the "ask" and "confirm" permissions of message, the default group.
services::ServicePermissions permissions();

}  // namespace halvex::dialog
