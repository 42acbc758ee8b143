// Which listeners an emission reaches.
#pragma once

#include <string>

#include "services/event/listener_target.h"

namespace halvex::event {

// The rule an emission is made with.
struct Audience {
  enum class Kind {
    Everyone,  // emit, from the page or natively: every listener
    Target,    // emit_to: the listeners of `target` (see accepts)
    Window,    // a native emit to the window `label`
    Webview,   // a native emit to the web view `label`
  };
  Kind kind = Kind::Everyone;
  ListenerTarget target;  // Target only
  std::string label;      // Window and Webview only

  static Audience everyone() { return {}; }
  static Audience to(ListenerTarget target) { return {Kind::Target, std::move(target), {}}; }
  static Audience window(std::string label) { return {Kind::Window, {}, std::move(label)}; }
  static Audience webview(std::string label) { return {Kind::Webview, {}, std::move(label)}; }
};

// Whether a listener registered with `listener` receives an emission made for `audience`. A listener of
// "Any" receives everything; otherwise:
//   Everyone, or Target "Any":  every listener
//   Target "AnyLabel" L:        Window, Webview and WebviewWindow listeners of label L
//   Target T (other kinds):     listeners whose target equals T
//   Window W:                   Window and WebviewWindow listeners of label W
//   Webview V:                  Webview and WebviewWindow listeners of label V
bool accepts(const ListenerTarget& listener, const Audience& audience);

}  // namespace halvex::event
