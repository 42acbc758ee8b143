// The handlers of the dialog service's page commands, "message", "open" and "save" (their rows are in
// command_table.cpp).
//
// Handlers run on the main thread (after the access check); they decode the arguments there, show the
// dialog through Dialogs, and answer from the dialog's own thread once the user has answered.
#pragma once

#include <memory>

#include "ipc/command.h"
#include "services/dialog/command_table.h"

namespace halvex::dialog {

// message { message, title?, kind?, buttons? } -> "Yes" | "No" | "Ok" | "Cancel" | a custom label
void messageCommand(const std::shared_ptr<CommandState>& state, ipc::Request request,
                    ipc::Responder responder);
// open { options } -> null | path | [path, ...] (a list when options.multiple)
void openCommand(const std::shared_ptr<CommandState>& state, ipc::Request request, ipc::Responder responder);
// save { options } -> null | path
void saveCommand(const std::shared_ptr<CommandState>& state, ipc::Request request, ipc::Responder responder);

// The answer of a file command: null when nothing was chosen; otherwise every chosen path is granted to
// `scope` with `reach` and sent as a text, or as a list of texts when `asList`. A path that cannot be
// granted, or cannot be sent as text, fails the command with that error and nothing is sent.
Result<nlohmann::json> grantedAnswer(FileAccessScope& scope, const ChosenPaths& chosen,
                                     FileAccessScope::Reach reach, bool asList);

}  // namespace halvex::dialog
