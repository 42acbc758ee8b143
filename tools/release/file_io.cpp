/*
 * Wraps the system calls for the release tool's files and turns failed opens, reads and writes
 * into errors that name the path. readSmallFile collects what readChunks delivers, so both report
 * read failures in the same words. writeNewFile does its own create, write, sync and close, while
 * replaceFile hands the work to base::replaceFile.
 */
#include "release/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "base/file_replace.h"
#include "base/os_error.h"
#include "base/unique_fd.h"

namespace halvex::release {
namespace {

Error systemError(std::string_view what, const std::filesystem::path& path, int error) {
  return base::osError(std::string(what) + " `" + path.string() + "`", error);
}

}  // namespace

Result<std::string> readSmallFile(const std::filesystem::path& path, std::size_t maxBytes) {
  std::string bytes;
  auto read = readChunks(path, [&](std::span<const std::uint8_t> chunk) {
    // The size is tested before the append, so the chunk that crosses the limit is kept whole and
    // later ones are dropped. With a limit of 100, a 1 MiB file leaves at most 100 bytes plus one
    // chunk in memory, enough for the check below to refuse it.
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
  base::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return systemError("cannot read", path, errno);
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
  base::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
  if (!fd.valid()) {
    if (errno == EEXIST) return fail("`" + path.string() + "` exists already");
    return systemError("cannot create", path, errno);
  }
  // errnum keeps the first failure, so a later step cannot hide the cause.
  int errnum = base::writeAll(fd.get(), bytes);
  if (errnum == 0 && ::fsync(fd.get()) != 0) errnum = errno;
  // A full disk may only show at the close.
  if (int closed = fd.close(); errnum == 0) errnum = closed;
  // Past this return the file may be incomplete. O_EXCL ensures this call created it, so the
  // unlink removes no earlier file.
  if (errnum == 0) return {};
  ::unlink(path.c_str());
  return systemError("cannot write", path, errnum);
}

Result<void> replaceFile(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
  return base::replaceFile(path, bytes, {.mode = mode, .sync = {}});
}

}  // namespace halvex::release
