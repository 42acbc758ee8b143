// The event system's native operations: emitting to pages, and asking who listens.
//
// Any thread. An emission collects, under the registry's lock, the listeners it reaches in each web view
// and then posts one delivery script per such web view to the main thread; web views without such
// listeners receive nothing. Emissions made from one thread reach a web view in the order they were made.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "base/result.h"
#include "services/event/listener_registry.h"
#include "services/event/listener_target.h"
#include "services/event/matching.h"

namespace halvex::event {

class Events {
 public:
  explicit Events(std::shared_ptr<ListenerRegistry> registry) : registry_(std::move(registry)) {}

  // To every listener of `name`. An invalid name is refused with "only alphanumeric, '-', '/', ':', '_'
  // permitted for event names: {name}" and nothing is emitted.
  Result<void> emit(std::string_view name, const nlohmann::json& payload = nullptr) const;
  // To the listeners of `target` (the matching rules of matching.h).
  Result<void> emitTo(const ListenerTarget& target, std::string_view name,
                      const nlohmann::json& payload = nullptr) const;
  // To the listeners of the window `label`, or of the web view `label`.
  Result<void> emitToWindow(std::string_view label, std::string_view name,
                            const nlohmann::json& payload = nullptr) const;
  Result<void> emitToWebview(std::string_view label, std::string_view name,
                             const nlohmann::json& payload = nullptr) const;

  // Delivers an emission whose name has been checked already (the page's emit commands).
  void deliver(const std::string& name, const nlohmann::json& payload, const Audience& audience) const;

  // Whether a page holds the close requests of the window `label`: it listens to
  // "bridge://close-requested" with the target "Window" or "WebviewWindow" of that label.
  bool closeRequestsHeld(std::string_view label) const;

  const std::shared_ptr<ListenerRegistry>& registry() const { return registry_; }

 private:
  Result<void> emitChecked(std::string_view name, const nlohmann::json& payload,
                           const Audience& audience) const;

  std::shared_ptr<ListenerRegistry> registry_;
};

// The built-in events of windows and web views.
inline constexpr std::string_view kResized = "bridge://resize";
inline constexpr std::string_view kMoved = "bridge://move";
inline constexpr std::string_view kCloseRequested = "bridge://close-requested";
inline constexpr std::string_view kDestroyed = "bridge://destroyed";
inline constexpr std::string_view kFocused = "bridge://focus";
inline constexpr std::string_view kBlurred = "bridge://blur";
inline constexpr std::string_view kScaleChanged = "bridge://scale-change";
inline constexpr std::string_view kThemeChanged = "bridge://theme-changed";
inline constexpr std::string_view kDragEnter = "bridge://drag-enter";
inline constexpr std::string_view kDragOver = "bridge://drag-over";
inline constexpr std::string_view kDragDrop = "bridge://drag-drop";
inline constexpr std::string_view kDragLeave = "bridge://drag-leave";
// To every listener, with the new window's or web view's `label`.
inline constexpr std::string_view kWindowCreated = "bridge://window-created";
inline constexpr std::string_view kWebviewCreated = "bridge://webview-created";

}  // namespace halvex::event
