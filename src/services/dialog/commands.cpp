/*
 * Turns a page's dialog call into a request for Dialogs, and the user's choice into the command's
 * answer. The open and save commands meet in answerFileCommand, which passes the chosen paths to
 * grantedAnswer; message goes its own way through showWithResult. The handlers do not wait for the
 * user, so the responder travels inside the completion callback.
 */
#include "services/dialog/commands.h"

#include <utility>

#include "ipc/utf8.h"

namespace halvex::dialog {

namespace {

void answerFileCommand(const std::shared_ptr<CommandState>& state, FileRequest fileRequest,
                       const ipc::Request& request, ipc::Responder responder, FileAccessScope::Reach reach,
                       bool asList) {
  fileRequest.parent = request.windowLabel;
  // The callback runs on another thread, possibly after this function has returned, so it owns the
  // responder and a share of the scope and holds no reference to the request.
  state->dialogs->chooseFiles(std::move(fileRequest), [scope = state->scope, responder = std::move(responder),
                                                       reach, asList](const ChosenPaths& chosen) {
    // Access is granted before the answer goes out, so a page that uses the path at once finds it
    // already in the scope.
    auto answer = grantedAnswer(*scope, chosen, reach, asList);
    if (!answer) return responder.reject(answer.error());
    responder.resolve(*answer);
  });
}

}  // namespace

ipc::ArgFields<MessageArgs> MessageArgs::fields() {
  const auto text = ipc::orNull("string or null", ipc::standardType<std::string>());
  return {ipc::arg(&MessageArgs::message, "message"),
          ipc::optionalArg(&MessageArgs::title, "title", "the application's name", text),
          ipc::optionalArg(&MessageArgs::kind, "kind", "info", text),
          ipc::optionalArg(
              &MessageArgs::buttons, "buttons", "a single OK button",
              ipc::orNull("button set or null", ipc::argType<ButtonSet>("button set", decodeButtonSet)))};
}

ipc::ArgFields<OpenArgs> OpenArgs::fields() {
  return {
      ipc::arg(&OpenArgs::options, "options", ipc::argType<OpenOptions>("open options", decodeOpenOptions))};
}

ipc::ArgFields<SaveArgs> SaveArgs::fields() {
  return {
      ipc::arg(&SaveArgs::options, "options", ipc::argType<SaveOptions>("save options", decodeSaveOptions))};
}

void messageCommand(const std::shared_ptr<CommandState>& state, MessageArgs args, ipc::Request request,
                    ipc::Responder responder) {
  // Starts from messageDialog, which sets the application's name as title; values the page left
  // out or sent as null keep what the request already holds.
  MessageRequest dialog = state->dialogs->messageDialog(std::move(args.message));
  if (args.title) dialog.title = std::move(*args.title);
  if (args.kind) dialog.kind = kindFromText(*args.kind);
  if (args.buttons) dialog.buttons = std::move(*args.buttons);
  dialog.parent = request.windowLabel;
  state->dialogs->showWithResult(std::move(dialog),
                                 [responder = std::move(responder)](const DialogAnswer& answer) {
                                   responder.resolve(answerText(answer));
                                 });
}

void openCommand(const std::shared_ptr<CommandState>& state, const OpenArgs& args, ipc::Request request,
                 ipc::Responder responder) {
  const OpenOptions& options = args.options;
  using Reach = FileAccessScope::Reach;
  // The recursive option counts only together with directory: recursive alone still gives File,
  // directory alone FolderContent, both FolderSubtree.
  const Reach reach = !options.directory  ? Reach::File
                      : options.recursive ? Reach::FolderSubtree
                                          : Reach::FolderContent;
  answerFileCommand(state, openRequest(options), request, std::move(responder), reach, options.multiple);
}

void saveCommand(const std::shared_ptr<CommandState>& state, const SaveArgs& args, ipc::Request request,
                 ipc::Responder responder) {
  answerFileCommand(state, saveRequest(args.options), request, std::move(responder),
                    FileAccessScope::Reach::File, false);
}

Result<nlohmann::json> grantedAnswer(FileAccessScope& scope, const ChosenPaths& chosen,
                                     FileAccessScope::Reach reach, bool asList) {
  // An empty list counts as nothing chosen, even when a list was asked for. Past this point there
  // is a first path, which front() below relies on.
  if (!chosen || chosen->empty()) return nlohmann::json(nullptr);
  nlohmann::json paths = nlohmann::json::array();
  for (const std::string& path : *chosen) {
    // The page receives text; a name in another encoding would arrive as a different path.
    if (!ipc::isValidUtf8(path)) {
      return fail("the chosen path `" + ipc::toValidUtf8(path) + "` is not valid UTF-8 and cannot be sent");
    }
    if (auto granted = scope.grant(path, reach); !granted) return granted.error();
    paths.push_back(path);
    // Without a list only the first path is checked, granted and sent: "/a" and "/b" answer "/a",
    // and "/b" gets no grant.
    if (!asList) break;
  }
  return asList ? paths : paths.front();
}

}  // namespace halvex::dialog
