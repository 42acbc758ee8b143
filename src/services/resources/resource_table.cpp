/*
 * Hands out numbered handles to shared objects, with one mutex covering the counter and the map so
 * that concurrent adds cannot receive the same id.
 */
#include "services/resources/resource_table.h"

namespace halvex::resources {

std::uint32_t ResourceTable::add(std::shared_ptr<void> object) {
  std::lock_guard lock(mutex_);
  const std::uint32_t rid = ++lastRid_;
  objects_.emplace(rid, std::move(object));
  return rid;
}

bool ResourceTable::close(std::uint32_t rid) {
  std::lock_guard lock(mutex_);
  // If the table held the last reference, the object's destructor runs here under the lock, so it
  // must not call back into this table.
  return objects_.erase(rid) > 0;
}

std::shared_ptr<void> ResourceTable::find(std::uint32_t rid) const {
  std::lock_guard lock(mutex_);
  const auto found = objects_.find(rid);
  // The returned copy keeps the object alive even if another thread closes the id straight
  // afterwards.
  return found == objects_.end() ? nullptr : found->second;
}

}  // namespace halvex::resources
