/*
 * Decides whether one listener receives one emission. It is a pure function of the two values, so
 * the registry can call it for each listener while holding its lock.
 */
#include "services/event/matching.h"

namespace halvex::event {

bool accepts(const ListenerTarget& listener, const Audience& audience) {
  using Kind = ListenerTarget::Kind;
  // Tested before the audience, so an "Any" listener also hears emissions addressed to a single
  // window.
  if (listener.kind == Kind::Any) return true;
  switch (audience.kind) {
    case Audience::Kind::Everyone:
      return true;
    case Audience::Kind::Target:
      switch (audience.target.kind) {
        case Kind::Any:
          return true;
        case Kind::AnyLabel:
          // A label alone does not suffice: the kind must be one of these three, which leaves out
          // an AnyLabel listener.
          return (listener.kind == Kind::Window || listener.kind == Kind::Webview ||
                  listener.kind == Kind::WebviewWindow) &&
                 listener.label == audience.target.label;
        case Kind::App:
        case Kind::Window:
        case Kind::Webview:
        case Kind::WebviewWindow:
          // Equality covers kind and label: Window "main" does not match WebviewWindow "main". For
          // App both labels are normally empty.
          return listener == audience.target;
      }
      return false;
    case Audience::Kind::Window:
      return (listener.kind == Kind::Window || listener.kind == Kind::WebviewWindow) &&
             listener.label == audience.label;
    case Audience::Kind::Webview:
      return (listener.kind == Kind::Webview || listener.kind == Kind::WebviewWindow) &&
             listener.label == audience.label;
  }
  // Reached only if the kind holds no listed enumerator; such an emission goes to nobody.
  return false;
}

}  // namespace halvex::event
