/*
 * Settles what a binding needs before it shows a dialog: the labels with the cancelling index, and
 * the window to attach to.
 */
#include "services/dialog/presenter.h"

#include <algorithm>

namespace halvex::dialog {

// Labels and cancelling index both come from `request.buttons`, so the index fits the list: Keep,
// Discard, Back gives 2, a lone OK gives 0.
MessagePresentation presentationFor(const MessageRequest& request) {
  MessagePresentation presentation;
  presentation.title = request.title;
  presentation.message = request.message;
  presentation.kind = request.kind;
  presentation.labels = buttonLabels(request.buttons);
  presentation.cancelling = cancellingButton(request.buttons);
  presentation.parent = request.parent;
  return presentation;
}

std::optional<std::size_t> attachTarget(const std::optional<std::string>& parent,
                                        const std::vector<OpenWindow>& windows) {
  auto index = [&](auto found) -> std::optional<std::size_t> {
    if (found == windows.end()) return std::nullopt;
    return static_cast<std::size_t>(found - windows.begin());
  };
  // A label that matches no open window falls through to the choices below, as if no parent was
  // named.
  if (parent) {
    if (auto found = index(std::find_if(windows.begin(), windows.end(),
                                        [&](const OpenWindow& w) { return w.label == *parent; })))
      return found;
  }
  if (auto found =
          index(std::find_if(windows.begin(), windows.end(), [](const OpenWindow& w) { return w.active; })))
    return found;
  // Index 0 is a found window, so callers must test for a value, not for zero.
  if (!windows.empty()) return 0;
  return std::nullopt;
}

}  // namespace halvex::dialog
