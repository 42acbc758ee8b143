// The window host's hooks that turn native window events into the page's built-in events.
#pragma once

#include <memory>
#include <string>

#include "host/window_host.h"
#include "services/event/events.h"

namespace halvex::app {

// The hooks of the window `label` (whose one web view carries the same label): resize, move, focus, blur,
// scale and theme changes and close requests go to that window's listeners, drags to its web view's; a
// close request is held while a page listens for that window's close requests. When the web view shows a
// new document, or the window is destroyed, the listeners of its pages are forgotten. Without `events`
// (no event service) the hooks leave the window to itself: drops are swallowed and closes go ahead.
host::WindowHooks windowEventHooks(const std::string& label,
                                   const std::shared_ptr<const event::Events>& events);

// Once the window `label` and its web view of the same label exist: "bridge://window-created", then
// "bridge://webview-created", each with the payload {"label": label}, to every listener. Without `events`,
// nothing.
void announceCreated(const std::string& label, const std::shared_ptr<const event::Events>& events);

}  // namespace halvex::app
