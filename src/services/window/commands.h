// The page's window commands that map straight onto the window host.
//
// Main thread (where the dispatcher calls them): they act on native windows. Every command takes the
// window's `label` (LabelArgs and the like), and the calling window when none is given (the drag-region script sends none); a label
// that names no window fails with "window not found".
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/window_controls.h"
#include "ipc/command_args.h"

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

// The commands' argument records (ipc/command_args.h): every command takes the window's optional `label`,
// and the setters a `value`.
struct LabelArgs {
  std::optional<std::string> label;
  static ipc::ArgFields<LabelArgs> fields();
};
struct FlagArgs {
  std::optional<std::string> label;
  bool value = false;
  static ipc::ArgFields<FlagArgs> fields();
};
struct TitleArgs {
  std::optional<std::string> label;
  std::string value;
  static ipc::ArgFields<TitleArgs> fields();
};
// `value`: a size ({"Logical": {width, height}} or "Physical").
struct SizeArgs {
  std::optional<std::string> label;
  host::Dimensions value;
  static ipc::ArgFields<SizeArgs> fields();
};
// A size limit: a size, or null for no limit.
struct SizeLimitArgs {
  std::optional<std::string> label;
  std::optional<host::Dimensions> value;
  static ipc::ArgFields<SizeLimitArgs> fields();
};
// `value`: a position ({"Logical": {x, y}} or "Physical").
struct PositionArgs {
  std::optional<std::string> label;
  host::Dimensions value;
  static ipc::ArgFields<PositionArgs> fields();
};

// "is_*": answers the state as a boolean.
template <State S>
void isCommand(const std::shared_ptr<CommandState>& state, const LabelArgs& args, ipc::Request request,
               ipc::Responder responder);
// Plain setters; answer null.
template <Setting S>
void setCommand(const std::shared_ptr<CommandState>& state, const FlagArgs& args, ipc::Request request,
                ipc::Responder responder);
// Actions without a value; answer null.
template <Action A>
void actionCommand(const std::shared_ptr<CommandState>& state, const LabelArgs& args, ipc::Request request,
                   ipc::Responder responder);

void getAllWindows(const std::shared_ptr<CommandState>& state, ipc::Request request,
                   ipc::Responder responder);
void titleCommand(const std::shared_ptr<CommandState>& state, const LabelArgs& args, ipc::Request request,
                  ipc::Responder responder);
void setTitleCommand(const std::shared_ptr<CommandState>& state, const TitleArgs& args, ipc::Request request,
                     ipc::Responder responder);
void scaleFactorCommand(const std::shared_ptr<CommandState>& state, const LabelArgs& args,
                        ipc::Request request, ipc::Responder responder);
void innerSizeCommand(const std::shared_ptr<CommandState>& state, const LabelArgs& args, ipc::Request request,
                      ipc::Responder responder);
void outerSizeCommand(const std::shared_ptr<CommandState>& state, const LabelArgs& args, ipc::Request request,
                      ipc::Responder responder);
// The position commands answer "Command {name} not found" where the window cannot know its position.
void centerCommand(const std::shared_ptr<CommandState>& state, const LabelArgs& args, ipc::Request request,
                   ipc::Responder responder);
void innerPositionCommand(const std::shared_ptr<CommandState>& state, const LabelArgs& args,
                          ipc::Request request, ipc::Responder responder);
void outerPositionCommand(const std::shared_ptr<CommandState>& state, const LabelArgs& args,
                          ipc::Request request, ipc::Responder responder);
void themeCommand(const std::shared_ptr<CommandState>& state, const LabelArgs& args, ipc::Request request,
                  ipc::Responder responder);
void setSizeCommand(const std::shared_ptr<CommandState>& state, const SizeArgs& args, ipc::Request request,
                    ipc::Responder responder);
void setMinSizeCommand(const std::shared_ptr<CommandState>& state, const SizeLimitArgs& args,
                       ipc::Request request, ipc::Responder responder);
void setMaxSizeCommand(const std::shared_ptr<CommandState>& state, const SizeLimitArgs& args,
                       ipc::Request request, ipc::Responder responder);
void setPositionCommand(const std::shared_ptr<CommandState>& state, const PositionArgs& args,
                        ipc::Request request, ipc::Responder responder);

}  // namespace halvex::window
