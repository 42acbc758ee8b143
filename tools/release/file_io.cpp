#include "release/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace halvex::release {
namespace {

Error systemError(std::string_view what, const std::filesystem::path& path, int error) {
  return fail(std::string(what) + " `" + path.string() + "`: " + std::strerror(error));
}

// Owns a file descriptor.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now so a failing close (a full disk may only show there) can be reported.
  int close() { return ::close(std::exchange(fd_, -1)); }

 private:
  int fd_;
};

Result<void> writeAll(int fd, std::string_view bytes, const std::filesystem::path& path) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return systemError("cannot write", path, errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

Result<void> finishWrite(Fd& fd, std::string_view bytes, const std::filesystem::path& path) {
  auto written = writeAll(fd.get(), bytes, path);
  if (!written) return written;
  if (::fsync(fd.get()) != 0) return systemError("cannot write", path, errno);
  if (fd.close() != 0) return systemError("cannot write", path, errno);
  return {};
}

}  // namespace

Result<std::string> readSmallFile(const std::filesystem::path& path, std::size_t maxBytes) {
  std::string bytes;
  auto read = readChunks(path, [&](std::span<const std::uint8_t> chunk) {
    if (bytes.size() <= maxBytes) bytes.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
  });
  if (!read) return read.error();
  if (bytes.size() > maxBytes)
    return fail("cannot read `" + path.string() + "`: larger than " + std::to_string(maxBytes) +
                " bytes, so not the file expected here");
  return bytes;
}

Result<void> readChunks(const std::filesystem::path& path,
                        const std::function<void(std::span<const std::uint8_t>)>& chunk) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return systemError("cannot read", path, errno);
  std::vector<std::uint8_t> buffer(std::size_t{64} * 1024);
  while (true) {
    const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return systemError("cannot read", path, errno);
    }
    if (got == 0) return {};
    chunk(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(got)));
  }
}

Result<void> writeNewFile(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
  if (fd.get() < 0) {
    if (errno == EEXIST) return fail("`" + path.string() + "` exists already");
    return systemError("cannot create", path, errno);
  }
  auto written = finishWrite(fd, bytes, path);
  if (!written) ::unlink(path.c_str());
  return written;
}

Result<void> replaceFile(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
  std::filesystem::path partial = path;
  partial += ".partial";
  ::unlink(partial.c_str());
  Fd fd(::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
  if (fd.get() < 0) return systemError("cannot create", partial, errno);
  auto written = finishWrite(fd, bytes, partial);
  if (written && ::rename(partial.c_str(), path.c_str()) != 0)
    written = systemError("cannot write", path, errno);
  if (!written) ::unlink(partial.c_str());
  return written;
}

}  // namespace halvex::release
