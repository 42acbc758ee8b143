// The lock that keeps a second process of the same installation from running a second update task.
//
// Two update tasks on one bundle would download twice, ask twice and race to replace the same directory.
// The lock is an advisory flock(2) on the bundle directory itself: it needs no write access (a bundle that
// root installed under /opt is locked by every user's process alike), leaves no file behind, and is
// released by the kernel when the process ends or replaces itself for a restart (the descriptor is
// close-on-exec), so no stale lock can ever block the next start.
#pragma once

#include <filesystem>
#include <optional>
#include <utility>

#include "base/result.h"
#include "base/unique_fd.h"

namespace halvex::app::update {

class BundleLock {
 public:
  // Takes the lock on `bundle` without waiting. Nothing when another process (or another BundleLock of
  // this one) holds it; an error when the directory cannot be opened.
  static Result<std::optional<BundleLock>> tryTake(const std::filesystem::path& bundle);
  // The same, waiting for as long as another process holds it.
  static Result<std::optional<BundleLock>> take(const std::filesystem::path& bundle);

  BundleLock(BundleLock&&) noexcept = default;
  BundleLock& operator=(BundleLock&&) noexcept = default;

 private:
  explicit BundleLock(base::UniqueFd fd) : fd_(std::move(fd)) {}
  static Result<std::optional<BundleLock>> takeWith(const std::filesystem::path& bundle, int operation);

  base::UniqueFd fd_;  // the open bundle directory; closing it releases the lock
};

// Written when another process holds the lock; this process then runs without an update task.
inline constexpr const char* kLockHeldLine =
    "[halvex updater] another Halvex process keeps this installation up to date; this one does not check "
    "for updates";

}  // namespace halvex::app::update
