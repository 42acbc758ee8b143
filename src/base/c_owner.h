// An owner for a handle of a C library (a curl handle, a GLib string, a WebKit user script): the handle is
// released with the library's own function when the owner goes, on every path out.
#pragma once

#include <memory>

namespace halvex::base {

template <auto Release>
struct ReleaseWith {
  template <class T>
  void operator()(T* handle) const noexcept {
    Release(handle);
  }
};

// std::unique_ptr never calls its deleter on null, so a null handle needs no check in `Release`.
template <class T, auto Release>
using COwner = std::unique_ptr<T, ReleaseWith<Release>>;

}  // namespace halvex::base
