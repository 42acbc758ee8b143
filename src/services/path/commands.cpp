/*
 * Answers the page's path commands. Each handler receives its arguments through the records'
 * `fields()` tables, calls the matching text function and settles its responder on every path, by
 * resolving or rejecting. Functions that can fail pass through `answer`; the others resolve
 * directly. Only the directory and resolve handlers read the shared CommandState.
 */
#include "services/path/commands.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "services/path/path_functions.h"

namespace halvex::path {
namespace {

void answer(const ipc::Responder& responder, const Result<std::string>& result) {
  if (!result) return responder.reject(result.error());
  responder.resolve(*result);
}

}  // namespace

ipc::ArgFields<ResolveDirectoryArgs> ResolveDirectoryArgs::fields() {
  return {ipc::arg(&ResolveDirectoryArgs::directory, "directory"),
          ipc::optionalArg(&ResolveDirectoryArgs::path, "path", "the directory itself")};
}
ipc::ArgFields<PathsArgs> PathsArgs::fields() {
  return {ipc::arg(&PathsArgs::paths, "paths")};
}
ipc::ArgFields<PathArgs> PathArgs::fields() {
  return {ipc::arg(&PathArgs::path, "path")};
}
ipc::ArgFields<BasenameArgs> BasenameArgs::fields() {
  return {ipc::arg(&BasenameArgs::path, "path"),
          ipc::optionalArg(&BasenameArgs::ext, "ext", "nothing is cut off")};
}

void resolveDirectoryCommand(const std::shared_ptr<CommandState>& state, const ResolveDirectoryArgs& args,
                             ipc::Request, ipc::Responder responder) {
  // An unknown number or a directory this session lacks is rejected here, before `path` is looked
  // at.
  auto base = resolveBaseDirectory(args.directory, state->identifier, state->system);
  if (!base) return responder.reject(base.error());
  // An absolute `path` does not replace the base: "/home/u" with "/x" gives "/home/u/x". A ".."
  // can climb out of it: "../b" gives "/home/b".
  answer(responder, args.path ? join({*base, *args.path}) : *base);
}

void resolveCommand(const std::shared_ptr<CommandState>& state, const PathsArgs& args, ipc::Request,
                    ipc::Responder responder) {
  // An unset function and one that answers an empty text both fall back to the process's
  // directory.
  std::string current = state->currentDirectory ? state->currentDirectory() : std::string();
  if (current.empty()) {
    std::error_code error;
    // The error_code overload turns a failure, such as a deleted working directory, into a
    // rejection instead of an exception.
    current = std::filesystem::current_path(error).string();
    if (error) return responder.reject("the current directory cannot be read: " + error.message());
  }
  // From "/w", ["a", "../b"] gives "/w/b" and ["a", "/b", "c"] gives "/b/c".
  responder.resolve(resolve(args.paths, current));
}

void normalizeCommand(const std::shared_ptr<CommandState>&, const PathArgs& args, ipc::Request,
                      ipc::Responder responder) {
  responder.resolve(normalize(args.path));
}

void joinCommand(const std::shared_ptr<CommandState>&, const PathsArgs& args, ipc::Request,
                 ipc::Responder responder) {
  responder.resolve(join(args.paths));
}

void dirnameCommand(const std::shared_ptr<CommandState>&, const PathArgs& args, ipc::Request,
                    ipc::Responder responder) {
  answer(responder, dirname(args.path));
}

void extnameCommand(const std::shared_ptr<CommandState>&, const PathArgs& args, ipc::Request,
                    ipc::Responder responder) {
  answer(responder, extname(args.path));
}

void basenameCommand(const std::shared_ptr<CommandState>&, const BasenameArgs& args, ipc::Request,
                     ipc::Responder responder) {
  // "a/b.txt" with ".txt" gives "b", while ".txt" with ".txt" stays whole.
  answer(responder, basename(args.path, args.ext));
}

void isAbsoluteCommand(const std::shared_ptr<CommandState>&, const PathArgs& args, ipc::Request,
                       ipc::Responder responder) {
  responder.resolve(isAbsolute(args.path));
}

}  // namespace halvex::path
