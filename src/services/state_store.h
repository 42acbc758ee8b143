// One value per type, kept for the life of the application: where services keep their state.
//
// Any thread: every operation takes the store's lock.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <typeindex>

namespace halvex::services {

class StateStore {
 public:
  // Stores `value` under its type. False (and nothing changes) when a value of that type is already stored.
  template <class T>
  bool manage(std::shared_ptr<T> value) {
    std::lock_guard lock(mutex_);
    return values_.emplace(std::type_index(typeid(T)), std::shared_ptr<void>(std::move(value))).second;
  }
  // The stored value of type T, or nullptr.
  template <class T>
  std::shared_ptr<T> state() const {
    std::lock_guard lock(mutex_);
    const auto found = values_.find(std::type_index(typeid(T)));
    return found == values_.end() ? nullptr : std::static_pointer_cast<T>(found->second);
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace halvex::services
