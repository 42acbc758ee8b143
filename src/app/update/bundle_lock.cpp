#include "app/update/bundle_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace halvex::app::update {
namespace {

Error systemError(int errnum) {
  return fail(std::system_category().message(errnum));
}

}  // namespace

Result<std::optional<BundleLock>> BundleLock::takeWith(const std::filesystem::path& bundle, int operation) {
  const int fd = open(bundle.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return systemError(errno);
  BundleLock lock(fd);
  while (flock(fd, operation) != 0) {
    if (errno == EWOULDBLOCK) return std::optional<BundleLock>();
    if (errno != EINTR) return systemError(errno);
  }
  return std::optional<BundleLock>(std::move(lock));
}

Result<std::optional<BundleLock>> BundleLock::tryTake(const std::filesystem::path& bundle) {
  return takeWith(bundle, LOCK_EX | LOCK_NB);
}

Result<std::optional<BundleLock>> BundleLock::take(const std::filesystem::path& bundle) {
  return takeWith(bundle, LOCK_EX);
}

BundleLock& BundleLock::operator=(BundleLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

BundleLock::~BundleLock() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace halvex::app::update
