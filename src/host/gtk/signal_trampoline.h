// Connecting a GObject signal to a method of the binding. GLib calls a plain function with the emitter,
// the signal's arguments and the user data; the trampoline made here turns that into a call of the method
// on the object passed as user data, and stops any exception at the GLib boundary (base::guarded), naming
// the signal. The signal's name is a template argument so that the trampoline stays a plain function.
#pragma once

#include <gdk/gdk.h>
#include <glib-object.h>

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <type_traits>

#include "base/c_boundary.h"

namespace halvex::host::gtk {

template <std::size_t N>
struct SignalName {
  constexpr SignalName(const char (&name)[N]) { std::copy_n(name, N, text); }  // NOLINT: implicit on purpose
  char text[N];
};

namespace detail {

// Calls the method with the signal's arguments, or with none when it takes none (a "notify::" handler
// has no use for the GParamSpec, a "delete-event" handler for the event).
template <auto Method, class Self, class... Args>
decltype(auto) callMethod(Self* self, Args... args) {
  if constexpr (std::is_invocable_v<decltype(Method), Self*, Args...>) {
    return (self->*Method)(args...);
  } else {
    return (self->*Method)();
  }
}

}  // namespace detail

// Connects `Name` of `instance` to `Method` of `self`; `Args` are the signal's arguments between the emitter
// and the user data. A method that answers bool answers the signal with a gboolean, FALSE when it throws
// (the signal's default handling then runs); a void method answers nothing.
template <SignalName Name, auto Method, class... Args, class Self>
gulong connectSignal(gpointer instance, Self* self) {
  using Answer = decltype(detail::callMethod<Method>(self, std::declval<Args>()...));
  GCallback trampoline;
  if constexpr (std::same_as<Answer, bool>) {
    trampoline = G_CALLBACK(+[](gpointer, Args... args, gpointer data) -> gboolean {
      return base::guarded(Name.text, gboolean{FALSE}, [&] {
        return gboolean{detail::callMethod<Method>(static_cast<Self*>(data), args...)};
      });
    });
  } else {
    static_assert(std::is_void_v<Answer>, "a signal method answers bool or nothing");
    trampoline = G_CALLBACK(+[](gpointer, Args... args, gpointer data) {
      base::guarded(Name.text, [&] { detail::callMethod<Method>(static_cast<Self*>(data), args...); });
    });
  }
  return g_signal_connect(instance, Name.text, trampoline, self);
}

// For the GDK event signals the binding only watches: `Method` sees the event, and the event then goes on
// to the window's other handlers whatever happened.
template <SignalName Name, auto Method, class Event, class Self>
gulong watchEvent(gpointer instance, Self* self) {
  GCallback trampoline = G_CALLBACK(+[](gpointer, Event* event, gpointer data) -> gboolean {
    base::guarded(Name.text, [&] { detail::callMethod<Method>(static_cast<Self*>(data), event); });
    return GDK_EVENT_PROPAGATE;
  });
  return g_signal_connect(instance, Name.text, trampoline, self);
}

}  // namespace halvex::host::gtk
