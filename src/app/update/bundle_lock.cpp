/*
 * Opens the bundle directory and puts an exclusive flock on the descriptor; tryTake and take share
 * one loop and differ only in LOCK_NB.
 */
#include "app/update/bundle_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "base/os_error.h"

namespace halvex::app::update {

Result<std::optional<BundleLock>> BundleLock::takeWith(const std::filesystem::path& bundle, int operation) {
  base::UniqueFd fd(open(bundle.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return base::osError(errno);
  while (flock(fd.get(), operation) != 0) {
    // Only LOCK_NB can give EWOULDBLOCK, which becomes an empty optional, not an error. EINTR
    // repeats the call, so a signal does not end a wait.
    if (errno == EWOULDBLOCK) return std::optional<BundleLock>();
    if (errno != EINTR) return base::osError(errno);
  }
  return std::optional<BundleLock>(BundleLock(std::move(fd)));
}

Result<std::optional<BundleLock>> BundleLock::tryTake(const std::filesystem::path& bundle) {
  return takeWith(bundle, LOCK_EX | LOCK_NB);
}

Result<std::optional<BundleLock>> BundleLock::take(const std::filesystem::path& bundle) {
  return takeWith(bundle, LOCK_EX);
}

}  // namespace halvex::app::update
