/*
 * Turns the page's message, open and save calls into dialog requests and answers once the dialog
 * is finished. Each handler decodes its arguments first and rejects at the first bad one, so a
 * malformed call shows no dialog. open and save share one path: the dialog's callback hands the
 * chosen paths to grantedAnswer, which records access in the shared scope before the page is told
 * of them.
 */
#include "services/dialog/commands.h"

#include <utility>

#include "ipc/utf8.h"

namespace halvex::dialog {

namespace {

// An optional argument: absent and null both mean none, as the page's dialog module may send either.
template <class T, class Decode>
Result<std::optional<T>> optionalArgument(const ipc::Request& request, std::string_view key, Decode decode) {
  // Two optionals are nested here: the outer is empty when the key is absent, the inner when its
  // value is null. value_or folds both into none, while a value that does not decode stays an
  // error.
  auto found = request.optionalArg<std::optional<T>>(
      key, [&](const nlohmann::json& value) -> Result<std::optional<T>> {
        if (value.is_null()) return std::optional<T>();
        Result<T> decoded = decode(value);
        if (!decoded) return decoded.error();
        return std::optional<T>(std::move(*decoded));
      });
  if (!found) return found.error();
  return found->value_or(std::nullopt);
}

void answerFileCommand(const std::shared_ptr<CommandState>& state, FileRequest fileRequest,
                       const ipc::Request& request, ipc::Responder responder, FileAccessScope::Reach reach,
                       bool asList) {
  fileRequest.parent = request.windowLabel;
  // The callback can run after the handler has returned, so it owns the responder and a share of
  // the scope and refers to neither the request nor the state.
  state->dialogs->chooseFiles(std::move(fileRequest), [scope = state->scope, responder = std::move(responder),
                                                       reach, asList](const ChosenPaths& chosen) {
    auto answer = grantedAnswer(*scope, chosen, reach, asList);
    if (!answer) return responder.reject(answer.error());
    responder.resolve(*answer);
  });
}

}  // namespace

void messageCommand(const std::shared_ptr<CommandState>& state, ipc::Request request,
                    ipc::Responder responder) {
  auto message = request.arg<std::string>("message");
  if (!message) return responder.reject(message.error());
  auto title = optionalArgument<std::string>(request, "title", ipc::decodeJson<std::string>);
  if (!title) return responder.reject(title.error());
  auto kind = optionalArgument<std::string>(request, "kind", ipc::decodeJson<std::string>);
  if (!kind) return responder.reject(kind.error());
  auto buttons = optionalArgument<ButtonSet>(request, "buttons", decodeButtonSet);
  if (!buttons) return responder.reject(buttons.error());

  // Starts from the defaults that messageDialog fills in; an argument that was absent or null
  // leaves its default in place.
  MessageRequest dialog = state->dialogs->messageDialog(std::move(*message));
  if (*title) dialog.title = std::move(**title);
  if (*kind) dialog.kind = kindFromText(**kind);
  if (*buttons) dialog.buttons = std::move(**buttons);
  dialog.parent = request.windowLabel;
  state->dialogs->showWithResult(std::move(dialog),
                                 [responder = std::move(responder)](const DialogAnswer& answer) {
                                   responder.resolve(answerText(answer));
                                 });
}

void openCommand(const std::shared_ptr<CommandState>& state, ipc::Request request, ipc::Responder responder) {
  auto options = request.arg<OpenOptions>("options", decodeOpenOptions);
  if (!options) return responder.reject(options.error());
  using Reach = FileAccessScope::Reach;
  // recursive matters only together with directory: a file choice gets Reach::File whatever
  // recursive says.
  const Reach reach = !options->directory  ? Reach::File
                      : options->recursive ? Reach::FolderSubtree
                                           : Reach::FolderContent;
  answerFileCommand(state, openRequest(*options), request, std::move(responder), reach, options->multiple);
}

void saveCommand(const std::shared_ptr<CommandState>& state, ipc::Request request, ipc::Responder responder) {
  auto options = request.arg<SaveOptions>("options", decodeSaveOptions);
  if (!options) return responder.reject(options.error());
  answerFileCommand(state, saveRequest(*options), request, std::move(responder), FileAccessScope::Reach::File,
                    false);
}

Result<nlohmann::json> grantedAnswer(FileAccessScope& scope, const ChosenPaths& chosen,
                                     FileAccessScope::Reach reach, bool asList) {
  // A cancelled dialog and an empty choice both answer null, in list mode too, so the page gets no
  // empty list.
  if (!chosen || chosen->empty()) return nlohmann::json(nullptr);
  nlohmann::json paths = nlohmann::json::array();
  for (const std::string& path : *chosen) {
    // The page receives text; a name in another encoding would arrive as a different path.
    if (!ipc::isValidUtf8(path)) {
      return fail("the chosen path `" + ipc::toValidUtf8(path) + "` is not valid UTF-8 and cannot be sent");
    }
    // Paths are granted in order and the first failure ends the command; grants already made are
    // not undone.
    if (auto granted = scope.grant(path, reach); !granted) return granted.error();
    paths.push_back(path);
    // A single answer sends only the first path, so a second one must not be granted unseen.
    if (!asList) break;
  }
  // At least one path was added above, as the empty choice has already returned, so front() is
  // valid.
  return asList ? paths : paths.front();
}

}  // namespace halvex::dialog
