#include "app/update/bundle_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace halvex::app::update {

Result<std::optional<BundleLock>> BundleLock::tryTake(const std::filesystem::path& bundle) {
  updater::UniqueFd fd(open(bundle.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return updater::osError(errno);
  while (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return std::optional<BundleLock>();
    if (errno != EINTR) return updater::osError(errno);
  }
  return std::optional<BundleLock>(BundleLock(std::move(fd)));
}

}  // namespace halvex::app::update
