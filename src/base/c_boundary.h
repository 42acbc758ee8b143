#pragma once

#include <type_traits>
#include <utility>

namespace halvex::base {

// C libraries (GLib, GTK, WebKitGTK) call our handlers from their own frames, and an exception must never
// unwind through those. A handler's body runs through guarded(): an exception ends at this boundary as one
// line on standard error, naming the handler, and the handler gives its library a neutral answer.
void reportExceptionAtBoundary(const char* handler) noexcept;

// For handlers that answer nothing.
template <typename Body>
void guarded(const char* handler, Body&& body) noexcept {
  try {
    std::forward<Body>(body)();
  } catch (...) {
    reportExceptionAtBoundary(handler);
  }
}

// For handlers that answer their library; `fallback` is the answer when the body throws.
template <typename Answer, typename Body>
Answer guarded(const char* handler, Answer fallback, Body&& body) noexcept {
  static_assert(std::is_nothrow_copy_constructible_v<Answer>, "the fallback answer must not throw");
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    reportExceptionAtBoundary(handler);
    return fallback;
  }
}

}  // namespace halvex::base
