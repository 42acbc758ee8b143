/*
 * Connects the page's path commands to the path functions. Each command reads its arguments in
 * turn, rejects with the error of the first one it cannot read, and otherwise gives one answer
 * through the responder. Only the two resolving commands use the shared state; the others depend
 * on their arguments alone.
 */
#include "services/path/commands.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "services/path/path_functions.h"

namespace halvex::path {
namespace {

// Turns a result into exactly one answer. The early return matters, since the value may be read
// only after success.
void answer(const ipc::Responder& responder, const Result<std::string>& result) {
  if (!result) return responder.reject(result.error());
  responder.resolve(*result);
}

}  // namespace

void resolveDirectoryCommand(const std::shared_ptr<CommandState>& state, ipc::Request request,
                             ipc::Responder responder) {
  auto directory = request.arg<std::uint16_t>("directory");
  if (!directory) return responder.reject(directory.error());
  auto path = request.optionalArg<std::string>("path");
  if (!path) return responder.reject(path.error());
  auto base = resolveBaseDirectory(*directory, state->identifier, state->system);
  if (!base) return responder.reject(base.error());
  // `path` has two layers: the outer one says whether the argument could be read, and `*path`
  // whether it was given at all. Without it the base directory is the answer, unjoined.
  answer(responder, *path ? join({*base, **path}) : *base);
}

void resolveCommand(const std::shared_ptr<CommandState>& state, ipc::Request request,
                    ipc::Responder responder) {
  auto paths = request.arg<std::vector<std::string>>("paths");
  if (!paths) return responder.reject(paths.error());
  std::string current = state->currentDirectory ? state->currentDirectory() : std::string();
  // An unset function and one that returns an empty text both lead to the process's current
  // directory.
  if (current.empty()) {
    std::error_code error;
    // The overload taking an error code reports failure through `error` instead of throwing, so
    // the code must be tested before `current` is used.
    current = std::filesystem::current_path(error).string();
    if (error) return responder.reject("the current directory cannot be read: " + error.message());
  }
  responder.resolve(resolve(*paths, current));
}

void normalizeCommand(const std::shared_ptr<CommandState>&, ipc::Request request, ipc::Responder responder) {
  auto path = request.arg<std::string>("path");
  if (!path) return responder.reject(path.error());
  responder.resolve(normalize(*path));
}

void joinCommand(const std::shared_ptr<CommandState>&, ipc::Request request, ipc::Responder responder) {
  auto paths = request.arg<std::vector<std::string>>("paths");
  if (!paths) return responder.reject(paths.error());
  responder.resolve(join(*paths));
}

void dirnameCommand(const std::shared_ptr<CommandState>&, ipc::Request request, ipc::Responder responder) {
  auto path = request.arg<std::string>("path");
  if (!path) return responder.reject(path.error());
  answer(responder, dirname(*path));
}

void extnameCommand(const std::shared_ptr<CommandState>&, ipc::Request request, ipc::Responder responder) {
  auto path = request.arg<std::string>("path");
  if (!path) return responder.reject(path.error());
  answer(responder, extname(*path));
}

void basenameCommand(const std::shared_ptr<CommandState>&, ipc::Request request, ipc::Responder responder) {
  auto path = request.arg<std::string>("path");
  if (!path) return responder.reject(path.error());
  auto ext = request.optionalArg<std::string>("ext");
  if (!ext) return responder.reject(ext.error());
  // `ext` is handed on as an optional, so `basename` can tell an absent extension from an empty
  // one.
  answer(responder, basename(*path, *ext));
}

void isAbsoluteCommand(const std::shared_ptr<CommandState>&, ipc::Request request, ipc::Responder responder) {
  auto path = request.arg<std::string>("path");
  if (!path) return responder.reject(path.error());
  // A path that is not absolute is still a normal answer; the command rejects only when the
  // argument cannot be read.
  responder.resolve(isAbsolute(*path));
}

}  // namespace halvex::path
