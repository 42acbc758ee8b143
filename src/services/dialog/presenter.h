// The neutral interface to the platform's dialogs, and the choice of the window a dialog belongs to.
//
// The platform binding (gtk/ on Linux) implements Presenter; the service and its tests use only this
// header. A Presenter is used on the main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/dialog/file_request.h"
#include "services/dialog/message.h"

namespace halvex::dialog {

// A message dialog as the binding shows it: everything already decided.
struct MessagePresentation {
  std::string title;
  std::string message;
  MessageKind kind = MessageKind::Info;
  // In order. Return presses the first; Escape and the window's close button press `cancelling`.
  std::vector<std::string> labels;
  std::size_t cancelling = 0;
  std::optional<std::string> parent;  // window label
};

MessagePresentation presentationFor(const MessageRequest& request);

// The chosen paths; nothing when the user cancelled.
using ChosenPaths = std::optional<std::vector<std::string>>;

class Presenter {
 public:
  virtual ~Presenter() = default;

  // Main thread. Shows the dialog and returns at once. `done` is called exactly once, on the main thread,
  // with the index of the pressed button, or with nothing when the dialog ended without one (it could
  // not be shown, or was destroyed).
  virtual void showMessage(const MessagePresentation& message,
                           std::function<void(std::optional<std::size_t> pressed)> done) = 0;

  // Main thread. Shows the file dialog and returns at once; `done` is called exactly once, on the main
  // thread, with the chosen paths (absolute) or nothing.
  virtual void showFileDialog(const FileRequest& request, std::function<void(ChosenPaths)> done) = 0;
};

// The platform's presenter, chosen by the build (GTK on Linux).
std::shared_ptr<Presenter> createPlatformPresenter();

// A window a dialog can attach to, as the binding finds them.
struct OpenWindow {
  std::string label;
  bool active = false;  // the one the user works in
};

// The window to attach to: the parent when it is still open, else the active window, else the first
// one. Nothing when no window is open: the dialog then runs application-modal.
std::optional<std::size_t> attachTarget(const std::optional<std::string>& parent,
                                        const std::vector<OpenWindow>& windows);

// Printed on standard error before a dialog runs application-modal for want of a window.
inline constexpr const char* kNoWindowNotice =
    "no window to attach the dialog to: showing it application-modal";

}  // namespace halvex::dialog
