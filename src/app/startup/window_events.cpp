/*
 * Builds lambdas that turn the host's native window callbacks into JSON events sent through the
 * event service. The lambdas capture the label by value and share ownership of the service, so
 * they stay usable after windowEventHooks returns. Window events go through one common helper,
 * while drags address the web view directly. An emission error is printed and then dropped, so the
 * host is not told of it.
 */
#include "app/startup/window_events.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string_view>
#include <utility>

namespace halvex::app {
namespace {

using nlohmann::json;

json sizeJson(host::PhysicalSize size) {
  return {{"width", size.width}, {"height", size.height}};
}

// The built-in names are valid; a refusal would mean a broken constant, worth a line rather than silence.
void report(const Result<void>& emitted) {
  if (!emitted) std::fprintf(stderr, "%s\n", emitted.error().message.c_str());
}

}  // namespace

host::WindowHooks windowEventHooks(const std::string& label,
                                   const std::shared_ptr<const event::Events>& events) {
  host::WindowHooks hooks;
  if (!events) return hooks;
  // The null default serves events that carry no data, such as focus and blur. Hooks that use this
  // lambda capture a copy of it, and with it a share of the service.
  auto toWindow = [events, label](std::string_view name, const json& payload = nullptr) {
    report(events->emitToWindow(label, name, payload));
  };
  hooks.pageLoad = [events, label](host::PageLoad load, const std::string&) {
    // The new document has a listener registry of its own; the old page's listeners have nowhere to go.
    if (load == host::PageLoad::Started) events->registry()->forgetWebView(label);
  };
  hooks.dragDrop = [events, label](const host::DragDropEvent& drag) {
    using Kind = host::DragDropEvent::Kind;
    const json position = {{"x", drag.x}, {"y", drag.y}};
    // Enter and Drop carry the paths, Over sends the position alone, and Leave sends no payload,
    // so its coordinates are ignored.
    switch (drag.kind) {
      case Kind::Enter:
        report(
            events->emitToWebview(label, event::kDragEnter, {{"paths", drag.paths}, {"position", position}}));
        return;
      case Kind::Over:
        report(events->emitToWebview(label, event::kDragOver, {{"position", position}}));
        return;
      case Kind::Drop:
        report(
            events->emitToWebview(label, event::kDragDrop, {{"paths", drag.paths}, {"position", position}}));
        return;
      case Kind::Leave:
        report(events->emitToWebview(label, event::kDragLeave));
        return;
    }
  };
  hooks.closeRequested = [events, label, toWindow] {
    // Decided before the page hears of it: a listener registered in answer to this event holds the next one.
    const bool held = events->closeRequestsHeld(label);
    // The page is told whether or not the close is held; what the host gets back is the returned
    // flag.
    toWindow(event::kCloseRequested);
    return held;
  };
  hooks.destroyed = [events, label, toWindow] {
    // Emit first, then forget: in the other order the page's own listeners would be gone before
    // the event looked for them.
    toWindow(event::kDestroyed);
    events->registry()->forgetWebView(label);
  };
  hooks.resized = [toWindow](host::PhysicalSize size) { toWindow(event::kResized, sizeJson(size)); };
  hooks.moved = [toWindow](host::PhysicalPosition position) {
    toWindow(event::kMoved, {{"x", position.x}, {"y", position.y}});
  };
  hooks.focusChanged = [toWindow](bool focused) { toWindow(focused ? event::kFocused : event::kBlurred); };
  hooks.scaleChanged = [toWindow](double scaleFactor, host::PhysicalSize size) {
    toWindow(event::kScaleChanged, {{"scaleFactor", scaleFactor}, {"size", sizeJson(size)}});
  };
  hooks.themeChanged = [toWindow](host::Theme theme) {
    // The page sees two values: whatever is not Dark is reported as "light".
    toWindow(event::kThemeChanged, theme == host::Theme::Dark ? "dark" : "light");
  };
  return hooks;
}

void announceCreated(const std::string& label, const std::shared_ptr<const event::Events>& events) {
  if (!events) return;
  report(events->emit(event::kWindowCreated, {{"label", label}}));
  report(events->emit(event::kWebviewCreated, {{"label", label}}));
}

}  // namespace halvex::app
