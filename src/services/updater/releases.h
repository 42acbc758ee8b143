// The releases the page's check command found, by rid, with their archive once downloaded.
//
// Any thread: every operation takes the lock. Only the latest few are kept, so a page that checks in a
// loop cannot pile up archives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "services/updater/feed/updater.h"

namespace halvex::updater {

class Releases {
 public:
  static constexpr std::size_t kKept = 4;

  // Keeps `update` under a new rid, dropping the oldest beyond kKept.
  std::uint32_t add(Update update);
  std::optional<Update> find(std::uint32_t rid);
  // Keeps the downloaded archive with its release, if the release is still kept.
  void keepArchive(std::uint32_t rid, std::vector<std::uint8_t> archive);
  // The archive kept for `rid`, or null. Shared, so that an install reads it without a copy while the table
  // may drop the entry.
  std::shared_ptr<const std::vector<std::uint8_t>> archive(std::uint32_t rid);
  void dropArchive(std::uint32_t rid);

 private:
  struct Entry {
    Update update;
    std::shared_ptr<const std::vector<std::uint8_t>> archive;
  };
  std::mutex mutex_;
  std::uint32_t lastRid_ = 0;
  std::map<std::uint32_t, Entry> entries_;
};

}  // namespace halvex::updater
