// The page's path commands.
//
// Any thread; they read no file. `path` and `paths` arguments are texts, `directory` a BaseDirectory number.
#pragma once

#include <memory>
#include <string>

#include "ipc/command.h"
#include "services/path/base_directory.h"

namespace halvex::path {

struct CommandState {
  // Set by the service's setup: the application identifier names the application's own directories.
  std::string identifier;
  SystemDirectories system;
  // The directory relative paths are resolved against; the process's current one when empty.
  std::function<std::string()> currentDirectory;
};

void resolveDirectoryCommand(const std::shared_ptr<CommandState>& state, ipc::Request request,
                             ipc::Responder responder);
void resolveCommand(const std::shared_ptr<CommandState>& state, ipc::Request request,
                    ipc::Responder responder);
void normalizeCommand(const std::shared_ptr<CommandState>& state, ipc::Request request,
                      ipc::Responder responder);
void joinCommand(const std::shared_ptr<CommandState>& state, ipc::Request request, ipc::Responder responder);
void dirnameCommand(const std::shared_ptr<CommandState>& state, ipc::Request request,
                    ipc::Responder responder);
void extnameCommand(const std::shared_ptr<CommandState>& state, ipc::Request request,
                    ipc::Responder responder);
void basenameCommand(const std::shared_ptr<CommandState>& state, ipc::Request request,
                     ipc::Responder responder);
void isAbsoluteCommand(const std::shared_ptr<CommandState>& state, ipc::Request request,
                       ipc::Responder responder);

}  // namespace halvex::path
