/*
 * Holds recently found releases in a map under rising rids, each with an archive slot that starts
 * out null. An rid that was never issued or has been dropped gives nullopt or null, and storing or
 * dropping its archive does nothing.
 */
#include "services/updater/releases.h"

namespace halvex::updater {

std::uint32_t Releases::add(Update update) {
  std::lock_guard lock(mutex_);
  std::uint32_t rid = ++lastRid_;
  // Rids start at 1 and the map is ordered, so begin() is the oldest: adding rid 5 drops rid 1.
  entries_.emplace(rid, Entry{std::move(update), nullptr});
  while (entries_.size() > kKept) entries_.erase(entries_.begin());
  return rid;
}

std::optional<Update> Releases::find(std::uint32_t rid) {
  std::lock_guard lock(mutex_);
  auto entry = entries_.find(rid);
  if (entry == entries_.end()) return std::nullopt;
  return entry->second.update;
}

void Releases::keepArchive(std::uint32_t rid, std::vector<std::uint8_t> archive) {
  std::lock_guard lock(mutex_);
  auto entry = entries_.find(rid);
  if (entry != entries_.end()) {
    entry->second.archive = std::make_shared<const std::vector<std::uint8_t>>(std::move(archive));
  }
}

std::shared_ptr<const std::vector<std::uint8_t>> Releases::archive(std::uint32_t rid) {
  std::lock_guard lock(mutex_);
  auto entry = entries_.find(rid);
  return entry != entries_.end() ? entry->second.archive : nullptr;
}

void Releases::dropArchive(std::uint32_t rid) {
  std::lock_guard lock(mutex_);
  auto entry = entries_.find(rid);
  // Releases only the table's reference; a caller still holding the pointer keeps the bytes.
  if (entry != entries_.end()) entry->second.archive.reset();
}

}  // namespace halvex::updater
