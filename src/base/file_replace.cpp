#include "base/file_replace.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "base/os_error.h"
#include "base/unique_fd.h"

namespace halvex::base {
namespace {

constexpr std::string_view kSuffixAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kSuffixLength = 8;
// A collision needs 62^8 bad luck; a few tries only guard against an odd leftover of the same name.
constexpr int kCreateAttempts = 8;

// Hidden, so that a folder listing (the desktop's, a launcher's) skips the file while it is written.
std::string temporaryName(const std::string& name) {
  std::array<unsigned char, kSuffixLength> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got > 0) filled += static_cast<std::size_t>(got);
  }
  std::string temporary = "." + name + ".";
  for (unsigned char byte : bytes) temporary += kSuffixAlphabet[byte % kSuffixAlphabet.size()];
  return temporary;
}

// The new file, written, given its mode, synced and closed: 0, or the errno of the step that failed. A
// failing writer stops it there with 0, its error in `writerError`.
int writeTemporary(int fd, const ContentWriter& write, const ReplaceOptions& options,
                   Result<void>& writerError) {
  UniqueFd file(fd);
  writerError = write(file.get());
  if (!writerError) return 0;
  if (fchmod(file.get(), options.mode) != 0) return errno;
  if (int synced = syncWith(options.sync, file.get()); synced != 0) return synced;
  return file.close();
}

}  // namespace

int syncWith(const std::function<int(int fd)>& sync, int fd) {
  if (sync) return sync(fd);
  return fsync(fd) == 0 ? 0 : errno;
}

int writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

Result<void> replaceFileAt(int folderFd, const std::string& name, const std::filesystem::path& shown,
                           const ContentWriter& write, const ReplaceOptions& options) {
  const auto failure = [&shown](int errnum) {
    return osError("cannot write `" + shown.string() + "`", errnum);
  };
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < kCreateAttempts && fd < 0; ++attempt) {
    temporary = temporaryName(name);
    fd = openat(folderFd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) return failure(errno);
  }
  if (fd < 0) return failure(EEXIST);

  Result<void> written;
  int errnum = writeTemporary(fd, write, options, written);
  // The data is on disk before the name that publishes it.
  if (written && errnum == 0 && renameat(folderFd, temporary.c_str(), folderFd, name.c_str()) != 0)
    errnum = errno;
  if (!written || errnum != 0) {
    (void)unlinkat(folderFd, temporary.c_str(), 0);
    if (!written) return written;
    return failure(errnum);
  }
  // And the new name is on disk before the caller goes on as if it were.
  if (int synced = syncWith(options.sync, folderFd); synced != 0) return failure(synced);
  return {};
}

Result<void> replaceFile(const std::filesystem::path& path, const ContentWriter& write,
                         const ReplaceOptions& options) {
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  UniqueFd folderFd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folderFd.valid()) return osError("cannot write `" + path.string() + "`", errno);
  return replaceFileAt(folderFd.get(), path.filename().string(), path, write, options);
}

Result<void> replaceFile(const std::filesystem::path& path, std::string_view bytes,
                         const ReplaceOptions& options) {
  return replaceFile(
      path,
      [&](int fd) -> Result<void> {
        if (int errnum = writeAll(fd, bytes); errnum != 0)
          return osError("cannot write `" + path.string() + "`", errnum);
        return {};
      },
      options);
}

}  // namespace halvex::base
