// Native objects the page holds by a resource id (rid): what "plugin:resources|close" closes.
//
// Any thread; every operation takes the table's lock. Ids start at 1 and are never reused within a run.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace halvex::resources {

class ResourceTable {
 public:
  // Keeps `object` until it is closed; answers its id.
  std::uint32_t add(std::shared_ptr<void> object);
  // The object of `rid`, or nullptr when there is none (never added, or closed).
  template <class T>
  std::shared_ptr<T> get(std::uint32_t rid) const {
    return std::static_pointer_cast<T>(find(rid));
  }
  // Drops the table's hold on `rid`; false when there was none.
  bool close(std::uint32_t rid);

 private:
  std::shared_ptr<void> find(std::uint32_t rid) const;

  mutable std::mutex mutex_;
  std::uint32_t lastRid_ = 0;
  std::map<std::uint32_t, std::shared_ptr<void>> objects_;
};

}  // namespace halvex::resources
