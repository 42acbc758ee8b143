// An owned POSIX file descriptor, and the operating system's text for an errno value. The install code
// works on directory descriptors (openat and friends) so that no path is resolved twice.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <system_error>
#include <utility>

#include "base/result.h"

namespace halvex::updater {

// Owns one descriptor and closes it on destruction. -1 means none.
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
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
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
inline bool makePipe(Pipe& pipe) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  pipe.read.reset(fds[0]);
  pipe.write.reset(fds[1]);
  return true;
}

// "Permission denied", "No space left on device": what the system says about `errnum`. Not std::strerror: it
// may share one buffer between threads; the category's message does not.
inline std::string osErrorText(int errnum) {
  return std::generic_category().message(errnum);
}
inline Error osError(int errnum) {
  return fail(osErrorText(errnum));
}

}  // namespace halvex::updater
