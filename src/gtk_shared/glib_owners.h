// Owners for GLib and GObject handles, shared by the host's binding and the services' bindings.
#pragma once

#include <glib-object.h>

#include <utility>

#include "base/c_owner.h"

namespace halvex::gtk_shared {

// Owns one strong reference to a GObject: released with g_object_unref when the owner goes.
template <class T>
class GObjectPtr {
 public:
  GObjectPtr() = default;
  // Takes over a reference the caller already holds (a "transfer full" return value).
  static GObjectPtr adopt(T* object) {
    GObjectPtr p;
    p.object_ = object;
    return p;
  }
  // Adds a reference of its own to an object the caller merely borrows.
  static GObjectPtr retain(T* object) {
    if (object) g_object_ref(object);
    return adopt(object);
  }
  GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr&& other) noexcept {
    if (this != &other) {
      reset();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }
  GObjectPtr(const GObjectPtr&) = delete;
  GObjectPtr& operator=(const GObjectPtr&) = delete;
  ~GObjectPtr() { reset(); }

  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  void reset() {
    if (object_) g_object_unref(object_);
    object_ = nullptr;
  }

 private:
  T* object_ = nullptr;
};

// Owns one reference to a boxed or ref-counted non-GObject value (a user script, a security origin),
// released with its type's own function.
template <class T, void (*Release)(T*)>
using BoxedPtr = base::COwner<T, Release>;

// Owns a GError; freed with g_error_free.
class GErrorPtr {
 public:
  GErrorPtr() = default;
  GErrorPtr(const GErrorPtr&) = delete;
  GErrorPtr& operator=(const GErrorPtr&) = delete;
  ~GErrorPtr() {
    if (error_) g_error_free(error_);
  }
  GError** out() { return &error_; }
  const GError* get() const { return error_; }
  const char* message() const { return error_ ? error_->message : ""; }
  explicit operator bool() const { return error_ != nullptr; }

 private:
  GError* error_ = nullptr;
};

// Owns a g_malloc'ed string; freed with g_free.
using GCharPtr = base::COwner<char, g_free>;

// Owns a NULL-terminated g_malloc'ed string array; freed with g_strfreev.
using GStrvPtr = base::COwner<gchar*, g_strfreev>;

}  // namespace halvex::gtk_shared
