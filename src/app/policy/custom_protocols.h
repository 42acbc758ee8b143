// The URL schemes for which the application registered a custom protocol handler. Pages served on such a
// scheme come from the application itself, so their calls count as local.
//
// This program registers none; the registry exists so that the origin check has one place to ask. It has
// its own lock, which is never held together with the capability policy's lock. Safe from any thread.
#pragma once

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace halvex::policy {

class CustomProtocolRegistry {
 public:
  // `scheme` is compared exactly with a parsed URL's scheme, which is always lower case.
  void add(std::string scheme) {
    std::lock_guard lock(mutex_);
    schemes_.insert(std::move(scheme));
  }

  bool contains(std::string_view scheme) const {
    std::lock_guard lock(mutex_);
    return schemes_.find(scheme) != schemes_.end();
  }

 private:
  mutable std::mutex mutex_;
  std::set<std::string, std::less<>> schemes_;
};

}  // namespace halvex::policy
