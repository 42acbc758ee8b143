// The handlers of the dialog service's page commands, "message", "open" and "save" (their rows are in
// command_table.cpp).
//
// Handlers run on the main thread (after the access check), with their arguments decoded; they show the
// dialog through Dialogs, and answer from the dialog's own thread once the user has answered.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ipc/command_args.h"
#include "services/dialog/command_table.h"
#include "services/dialog/file_request.h"
#include "services/dialog/message.h"

namespace halvex::dialog {

// The commands' argument records (ipc/command_args.h). An optional value of "message" may be absent or
// null, as the page's dialog module may send either.
struct MessageArgs {
  std::string message;
  std::optional<std::string> title;
  std::optional<std::string> kind;
  std::optional<ButtonSet> buttons;
  static ipc::ArgFields<MessageArgs> fields();
};
struct OpenArgs {
  OpenOptions options;
  static ipc::ArgFields<OpenArgs> fields();
};
struct SaveArgs {
  SaveOptions options;
  static ipc::ArgFields<SaveArgs> fields();
};

// message -> "Yes" | "No" | "Ok" | "Cancel" | a custom label
void messageCommand(const std::shared_ptr<CommandState>& state, MessageArgs args, ipc::Request request,
                    ipc::Responder responder);
// open -> null | path | [path, ...] (a list when options.multiple)
void openCommand(const std::shared_ptr<CommandState>& state, const OpenArgs& args, ipc::Request request,
                 ipc::Responder responder);
// save -> null | path
void saveCommand(const std::shared_ptr<CommandState>& state, const SaveArgs& args, ipc::Request request,
                 ipc::Responder responder);

// The answer of a file command: null when nothing was chosen; otherwise every chosen path is granted to
// `scope` with `reach` and sent as a text, or as a list of texts when `asList`. A path that cannot be
// granted, or cannot be sent as text, fails the command with that error and nothing is sent.
Result<nlohmann::json> grantedAnswer(FileAccessScope& scope, const ChosenPaths& chosen,
                                     FileAccessScope::Reach reach, bool asList);

}  // namespace halvex::dialog
