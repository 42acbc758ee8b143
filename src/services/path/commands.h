// The page's path commands.
//
// Any thread; they read no file. `path` and `paths` arguments are texts, `directory` a BaseDirectory number.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ipc/command_args.h"
#include "services/path/base_directory.h"

namespace halvex::path {

struct CommandState {
  // Set by the service's setup: the application identifier names the application's own directories.
  std::string identifier;
  SystemDirectories system;
  // The directory relative paths are resolved against; the process's current one when empty.
  std::function<std::string()> currentDirectory;
};

// The commands' argument records (ipc/command_args.h).
struct ResolveDirectoryArgs {
  std::uint16_t directory = 0;
  std::optional<std::string> path;
  static ipc::ArgFields<ResolveDirectoryArgs> fields();
};
struct PathsArgs {
  std::vector<std::string> paths;
  static ipc::ArgFields<PathsArgs> fields();
};
struct PathArgs {
  std::string path;
  static ipc::ArgFields<PathArgs> fields();
};
struct BasenameArgs {
  std::string path;
  std::optional<std::string> ext;
  static ipc::ArgFields<BasenameArgs> fields();
};

void resolveDirectoryCommand(const std::shared_ptr<CommandState>& state, const ResolveDirectoryArgs& args,
                             ipc::Request request, ipc::Responder responder);
void resolveCommand(const std::shared_ptr<CommandState>& state, const PathsArgs& args, ipc::Request request,
                    ipc::Responder responder);
void normalizeCommand(const std::shared_ptr<CommandState>& state, const PathArgs& args, ipc::Request request,
                      ipc::Responder responder);
void joinCommand(const std::shared_ptr<CommandState>& state, const PathsArgs& args, ipc::Request request,
                 ipc::Responder responder);
void dirnameCommand(const std::shared_ptr<CommandState>& state, const PathArgs& args, ipc::Request request,
                    ipc::Responder responder);
void extnameCommand(const std::shared_ptr<CommandState>& state, const PathArgs& args, ipc::Request request,
                    ipc::Responder responder);
void basenameCommand(const std::shared_ptr<CommandState>& state, const BasenameArgs& args,
                     ipc::Request request, ipc::Responder responder);
void isAbsoluteCommand(const std::shared_ptr<CommandState>& state, const PathArgs& args, ipc::Request request,
                       ipc::Responder responder);

}  // namespace halvex::path
