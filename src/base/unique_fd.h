// The one owner of a POSIX file descriptor, and the pieces that hand descriptors over to it.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/c_owner.h"

namespace halvex::base {

// Owns one descriptor and closes it exactly once: on destruction, on reset, or through close(). -1 means
// none.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(std::exchange(other.fd_, -1));
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Gives up ownership without closing.
  [[nodiscard]] int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // Closes now, so that a failing close (a full disk may only show there) can be reported: 0 or the errno.
  // The descriptor is gone either way; Linux never lets a close be retried.
  int close() {
    if (fd_ < 0) return 0;
    return ::close(std::exchange(fd_, -1)) == 0 ? 0 : errno;
  }

 private:
  int fd_ = -1;
};

// Both ends of a pipe, each close-on-exec.
struct Pipe {
  UniqueFd read;
  UniqueFd write;
};

// False, with errno set, when the pipe cannot be made.
bool makePipe(Pipe& pipe);

// A directory stream; closedir closes the descriptor under it too.
using DirectoryStream = COwner<DIR, closedir>;

// The stream over the directory open at `fd`, which it takes over; on failure (null, errno set) the
// descriptor is closed all the same.
DirectoryStream openDirectoryStream(UniqueFd fd);

}  // namespace halvex::base
