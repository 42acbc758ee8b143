// The page's window commands that map straight onto the window host.
//
// Main thread (where the dispatcher calls them): they act on native windows. Every command takes the
// window's `label`, and the calling window when none is given (the drag-region script sends none); a label
// that names no window fails with "window not found".
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "host/window_controls.h"
#include "ipc/command.h"

namespace halvex::window {

struct CommandState {
  // The window of `label`, or nullptr when there is none.
  std::function<host::WindowControls*(std::string_view label)> findWindow;
  // The labels of the windows that exist, in creation order.
  std::function<std::vector<std::string>()> windowLabels;
};

using State = host::WindowControls::State;
using Setting = host::WindowControls::Setting;
using Action = host::WindowControls::Action;

// "is_*": answers the state as a boolean.
template <State S>
void isCommand(const std::shared_ptr<CommandState>& state, ipc::Request request, ipc::Responder responder);
// Plain setters: `value`, a boolean; answers null.
template <Setting S>
void setCommand(const std::shared_ptr<CommandState>& state, ipc::Request request, ipc::Responder responder);
// Actions without a value; answer null.
template <Action A>
void actionCommand(const std::shared_ptr<CommandState>& state, ipc::Request request,
                   ipc::Responder responder);

void getAllWindows(const std::shared_ptr<CommandState>& state, ipc::Request request,
                   ipc::Responder responder);
void titleCommand(const std::shared_ptr<CommandState>& state, ipc::Request request, ipc::Responder responder);
void setTitleCommand(const std::shared_ptr<CommandState>& state, ipc::Request request,
                     ipc::Responder responder);
void scaleFactorCommand(const std::shared_ptr<CommandState>& state, ipc::Request request,
                        ipc::Responder responder);
void innerSizeCommand(const std::shared_ptr<CommandState>& state, ipc::Request request,
                      ipc::Responder responder);
void outerSizeCommand(const std::shared_ptr<CommandState>& state, ipc::Request request,
                      ipc::Responder responder);
// The position commands answer "Command {name} not found" where the window cannot know its position.
void centerCommand(const std::shared_ptr<CommandState>& state, ipc::Request request,
                   ipc::Responder responder);
void innerPositionCommand(const std::shared_ptr<CommandState>& state, ipc::Request request,
                          ipc::Responder responder);
void outerPositionCommand(const std::shared_ptr<CommandState>& state, ipc::Request request,
                          ipc::Responder responder);
void themeCommand(const std::shared_ptr<CommandState>& state, ipc::Request request, ipc::Responder responder);
// `value`: a size ({"Logical": {width, height}} or "Physical"); the limits also take null (no limit).
void setSizeCommand(const std::shared_ptr<CommandState>& state, ipc::Request request,
                    ipc::Responder responder);
void setMinSizeCommand(const std::shared_ptr<CommandState>& state, ipc::Request request,
                       ipc::Responder responder);
void setMaxSizeCommand(const std::shared_ptr<CommandState>& state, ipc::Request request,
                       ipc::Responder responder);
// `value`: a position ({"Logical": {x, y}} or "Physical").
void setPositionCommand(const std::shared_ptr<CommandState>& state, ipc::Request request,
                        ipc::Responder responder);

}  // namespace halvex::window
