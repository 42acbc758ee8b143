#include "services/window/commands.h"

#include <optional>
#include <string>
#include <utility>

#include "services/window/geometry_args.h"

namespace halvex::window {
namespace {

using nlohmann::json;

// The window the call names, or the caller's own.
Result<host::WindowControls*> targetWindow(const CommandState& state, const std::optional<std::string>& label,
                                           const ipc::Request& request) {
  host::WindowControls* window = state.findWindow(label.value_or(request.windowLabel));
  if (window == nullptr) return fail("window not found");
  return window;
}

// Runs `body` on the call's window and answers what it returns; a failure answers its error.
template <class Body>
void withWindow(const std::shared_ptr<CommandState>& state, const std::optional<std::string>& label,
                const ipc::Request& request, const ipc::Responder& responder, Body&& body) {
  auto window = targetWindow(*state, label, request);
  if (!window) return responder.reject(window.error());
  Result<json> answer = body(**window);
  if (!answer) return responder.reject(answer.error());
  responder.resolve(*answer);
}

// nlohmann turns a list of pairs that start with strings into an object, so 800 by 600 becomes
// {"width":800,"height":600}. The numbers are physical pixels as the host gives them; the scale
// factor is a command of its own.
json sizeJson(host::PhysicalSize size) {
  return {{"width", size.width}, {"height", size.height}};
}

json positionJson(host::PhysicalPosition position) {
  return {{"x", position.x}, {"y", position.y}};
}

// Where the windowing system keeps positions from programs, the position commands are ones this host
// cannot offer, and the page is answered as for any command it does not offer.
Result<void> positionsKnown(const host::WindowControls& window, const ipc::Request& request) {
  // This depends on the window, so the table cannot express it with a null handler and it is asked
  // on each call. For `shortCommand` "center" the error reads "Command center not found".
  if (window.knowsPositions()) return {};
  return fail("Command " + request.shortCommand + " not found");
}

constexpr std::string_view kCallingWindow = "the calling window";

template <class Args>
ipc::ArgField<Args> labelOf() {
  return ipc::optionalArg(&Args::label, "label", kCallingWindow);
}

}  // namespace

ipc::ArgFields<LabelArgs> LabelArgs::fields() {
  return {labelOf<LabelArgs>()};
}
ipc::ArgFields<FlagArgs> FlagArgs::fields() {
  return {labelOf<FlagArgs>(), ipc::arg(&FlagArgs::value, "value")};
}
ipc::ArgFields<TitleArgs> TitleArgs::fields() {
  return {labelOf<TitleArgs>(), ipc::arg(&TitleArgs::value, "value")};
}
ipc::ArgFields<SizeArgs> SizeArgs::fields() {
  return {labelOf<SizeArgs>(),
          ipc::arg(&SizeArgs::value, "value", ipc::argType<host::Dimensions>("size", decodeSize))};
}
ipc::ArgFields<SizeLimitArgs> SizeLimitArgs::fields() {
  return {labelOf<SizeLimitArgs>(),
          ipc::arg(&SizeLimitArgs::value, "value",
                   ipc::orNull("size or null", ipc::argType<host::Dimensions>("size", decodeSize)))};
}
ipc::ArgFields<PositionArgs> PositionArgs::fields() {
  return {labelOf<PositionArgs>(), ipc::arg(&PositionArgs::value, "value",
                                            ipc::argType<host::Dimensions>("position", decodePosition))};
}

template <State S>
void isCommand(const std::shared_ptr<CommandState>& state, const LabelArgs& args, ipc::Request request,
               ipc::Responder responder) {
  withWindow(state, args.label, request, responder,
             [](host::WindowControls& window) -> Result<json> { return json(window.is(S)); });
}

template <Setting S>
void setCommand(const std::shared_ptr<CommandState>& state, const FlagArgs& args, ipc::Request request,
                ipc::Responder responder) {
  withWindow(state, args.label, request, responder, [&](host::WindowControls& window) -> Result<json> {
    window.set(S, args.value);
    return json(nullptr);
  });
}

template <Action A>
void actionCommand(const std::shared_ptr<CommandState>& state, const LabelArgs& args, ipc::Request request,
                   ipc::Responder responder) {
  withWindow(state, args.label, request, responder, [](host::WindowControls& window) -> Result<json> {
    window.perform(A);
    return json(nullptr);
  });
}

// Every instance the command table uses.
template void isCommand<State::Fullscreen>(const std::shared_ptr<CommandState>&, const LabelArgs&,
                                           ipc::Request, ipc::Responder);
template void isCommand<State::Minimized>(const std::shared_ptr<CommandState>&, const LabelArgs&,
                                          ipc::Request, ipc::Responder);
template void isCommand<State::Maximized>(const std::shared_ptr<CommandState>&, const LabelArgs&,
                                          ipc::Request, ipc::Responder);
template void isCommand<State::Focused>(const std::shared_ptr<CommandState>&, const LabelArgs&, ipc::Request,
                                        ipc::Responder);
template void isCommand<State::Decorated>(const std::shared_ptr<CommandState>&, const LabelArgs&,
                                          ipc::Request, ipc::Responder);
template void isCommand<State::Resizable>(const std::shared_ptr<CommandState>&, const LabelArgs&,
                                          ipc::Request, ipc::Responder);
template void isCommand<State::Maximizable>(const std::shared_ptr<CommandState>&, const LabelArgs&,
                                            ipc::Request, ipc::Responder);
template void isCommand<State::Minimizable>(const std::shared_ptr<CommandState>&, const LabelArgs&,
                                            ipc::Request, ipc::Responder);
template void isCommand<State::Closable>(const std::shared_ptr<CommandState>&, const LabelArgs&, ipc::Request,
                                         ipc::Responder);
template void isCommand<State::Visible>(const std::shared_ptr<CommandState>&, const LabelArgs&, ipc::Request,
                                        ipc::Responder);
template void isCommand<State::Enabled>(const std::shared_ptr<CommandState>&, const LabelArgs&, ipc::Request,
                                        ipc::Responder);
template void isCommand<State::AlwaysOnTop>(const std::shared_ptr<CommandState>&, const LabelArgs&,
                                            ipc::Request, ipc::Responder);
template void setCommand<Setting::Resizable>(const std::shared_ptr<CommandState>&, const FlagArgs&,
                                             ipc::Request, ipc::Responder);
template void setCommand<Setting::Maximizable>(const std::shared_ptr<CommandState>&, const FlagArgs&,
                                               ipc::Request, ipc::Responder);
template void setCommand<Setting::Minimizable>(const std::shared_ptr<CommandState>&, const FlagArgs&,
                                               ipc::Request, ipc::Responder);
template void setCommand<Setting::Closable>(const std::shared_ptr<CommandState>&, const FlagArgs&,
                                            ipc::Request, ipc::Responder);
template void setCommand<Setting::Decorations>(const std::shared_ptr<CommandState>&, const FlagArgs&,
                                               ipc::Request, ipc::Responder);
template void setCommand<Setting::AlwaysOnTop>(const std::shared_ptr<CommandState>&, const FlagArgs&,
                                               ipc::Request, ipc::Responder);
template void setCommand<Setting::AlwaysOnBottom>(const std::shared_ptr<CommandState>&, const FlagArgs&,
                                                  ipc::Request, ipc::Responder);
template void setCommand<Setting::Fullscreen>(const std::shared_ptr<CommandState>&, const FlagArgs&,
                                              ipc::Request, ipc::Responder);
template void setCommand<Setting::Focusable>(const std::shared_ptr<CommandState>&, const FlagArgs&,
                                             ipc::Request, ipc::Responder);
template void setCommand<Setting::SkipTaskbar>(const std::shared_ptr<CommandState>&, const FlagArgs&,
                                               ipc::Request, ipc::Responder);
template void setCommand<Setting::VisibleOnAllWorkspaces>(const std::shared_ptr<CommandState>&,
                                                          const FlagArgs&, ipc::Request, ipc::Responder);
template void setCommand<Setting::Enabled>(const std::shared_ptr<CommandState>&, const FlagArgs&,
                                           ipc::Request, ipc::Responder);
template void actionCommand<Action::Show>(const std::shared_ptr<CommandState>&, const LabelArgs&,
                                          ipc::Request, ipc::Responder);
template void actionCommand<Action::Hide>(const std::shared_ptr<CommandState>&, const LabelArgs&,
                                          ipc::Request, ipc::Responder);
template void actionCommand<Action::Maximize>(const std::shared_ptr<CommandState>&, const LabelArgs&,
                                              ipc::Request, ipc::Responder);
template void actionCommand<Action::Unmaximize>(const std::shared_ptr<CommandState>&, const LabelArgs&,
                                                ipc::Request, ipc::Responder);
template void actionCommand<Action::ToggleMaximize>(const std::shared_ptr<CommandState>&, const LabelArgs&,
                                                    ipc::Request, ipc::Responder);
template void actionCommand<Action::Minimize>(const std::shared_ptr<CommandState>&, const LabelArgs&,
                                              ipc::Request, ipc::Responder);
template void actionCommand<Action::Unminimize>(const std::shared_ptr<CommandState>&, const LabelArgs&,
                                                ipc::Request, ipc::Responder);
template void actionCommand<Action::Focus>(const std::shared_ptr<CommandState>&, const LabelArgs&,
                                           ipc::Request, ipc::Responder);
template void actionCommand<Action::RequestClose>(const std::shared_ptr<CommandState>&, const LabelArgs&,
                                                  ipc::Request, ipc::Responder);
template void actionCommand<Action::Destroy>(const std::shared_ptr<CommandState>&, const LabelArgs&,
                                             ipc::Request, ipc::Responder);

// Concerns no single window, so it skips withWindow: the request, with any label in it, is
// ignored, and the command has no way to fail.
void getAllWindows(const std::shared_ptr<CommandState>& state, ipc::Request, ipc::Responder responder) {
  responder.resolve(state->windowLabels());
}

void titleCommand(const std::shared_ptr<CommandState>& state, const LabelArgs& args, ipc::Request request,
                  ipc::Responder responder) {
  withWindow(state, args.label, request, responder,
             [](host::WindowControls& window) -> Result<json> { return json(window.title()); });
}

void setTitleCommand(const std::shared_ptr<CommandState>& state, const TitleArgs& args, ipc::Request request,
                     ipc::Responder responder) {
  withWindow(state, args.label, request, responder, [&](host::WindowControls& window) -> Result<json> {
    window.setTitle(args.value);
    return json(nullptr);
  });
}

void scaleFactorCommand(const std::shared_ptr<CommandState>& state, const LabelArgs& args,
                        ipc::Request request, ipc::Responder responder) {
  withWindow(state, args.label, request, responder,
             [](host::WindowControls& window) -> Result<json> { return json(window.scaleFactor()); });
}

void innerSizeCommand(const std::shared_ptr<CommandState>& state, const LabelArgs& args, ipc::Request request,
                      ipc::Responder responder) {
  withWindow(state, args.label, request, responder,
             [](host::WindowControls& window) -> Result<json> { return sizeJson(window.innerSize()); });
}

void outerSizeCommand(const std::shared_ptr<CommandState>& state, const LabelArgs& args, ipc::Request request,
                      ipc::Responder responder) {
  withWindow(state, args.label, request, responder,
             [](host::WindowControls& window) -> Result<json> { return sizeJson(window.outerSize()); });
}

void centerCommand(const std::shared_ptr<CommandState>& state, const LabelArgs& args, ipc::Request request,
                   ipc::Responder responder) {
  withWindow(state, args.label, request, responder, [&](host::WindowControls& window) -> Result<json> {
    if (auto known = positionsKnown(window, request); !known) return known.error();
    window.perform(Action::Center);
    return json(nullptr);
  });
}

void innerPositionCommand(const std::shared_ptr<CommandState>& state, const LabelArgs& args,
                          ipc::Request request, ipc::Responder responder) {
  withWindow(state, args.label, request, responder, [&](host::WindowControls& window) -> Result<json> {
    if (auto known = positionsKnown(window, request); !known) return known.error();
    return positionJson(window.innerPosition());
  });
}

void outerPositionCommand(const std::shared_ptr<CommandState>& state, const LabelArgs& args,
                          ipc::Request request, ipc::Responder responder) {
  withWindow(state, args.label, request, responder, [&](host::WindowControls& window) -> Result<json> {
    if (auto known = positionsKnown(window, request); !known) return known.error();
    return positionJson(window.outerPosition());
  });
}

void themeCommand(const std::shared_ptr<CommandState>& state, const LabelArgs& args, ipc::Request request,
                  ipc::Responder responder) {
  withWindow(state, args.label, request, responder, [](host::WindowControls& window) -> Result<json> {
    return json(window.theme() == host::Theme::Dark ? "dark" : "light");
  });
}

void setSizeCommand(const std::shared_ptr<CommandState>& state, const SizeArgs& args, ipc::Request request,
                    ipc::Responder responder) {
  withWindow(state, args.label, request, responder, [&](host::WindowControls& window) -> Result<json> {
    window.setSize(args.value);
    return json(nullptr);
  });
}

void setMinSizeCommand(const std::shared_ptr<CommandState>& state, const SizeLimitArgs& args,
                       ipc::Request request, ipc::Responder responder) {
  withWindow(state, args.label, request, responder, [&](host::WindowControls& window) -> Result<json> {
    window.setMinSize(args.value);
    return json(nullptr);
  });
}

void setMaxSizeCommand(const std::shared_ptr<CommandState>& state, const SizeLimitArgs& args,
                       ipc::Request request, ipc::Responder responder) {
  withWindow(state, args.label, request, responder, [&](host::WindowControls& window) -> Result<json> {
    window.setMaxSize(args.value);
    return json(nullptr);
  });
}

void setPositionCommand(const std::shared_ptr<CommandState>& state, const PositionArgs& args,
                        ipc::Request request, ipc::Responder responder) {
  withWindow(state, args.label, request, responder, [&](host::WindowControls& window) -> Result<json> {
    if (auto known = positionsKnown(window, request); !known) return known.error();
    window.setPosition(args.value);
    return json(nullptr);
  });
}

}  // namespace halvex::window
