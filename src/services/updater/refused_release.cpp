/*
 * Stores one version string in a per-user file and compares candidate releases with it.
 * refuseRelease writes the file and isRefused reads it back. A file that is missing, empty, too
 * long or not a version counts as no refusal, so it does not hold back a release.
 */
#include "services/updater/refused_release.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>

#include "base/file_replace.h"
#include "base/unique_fd.h"

namespace halvex::updater {
namespace {

// A version is a few dozen bytes; anything longer is not ours.
constexpr std::size_t kMaxFileBytes = 256;

}  // namespace

std::optional<std::filesystem::path> refusedReleaseFile(const char* xdgCacheHome, const char* home,
                                                        std::string_view identifier) {
  std::filesystem::path cache;
  // An empty variable fails this test like a relative one, and HOME is tried next.
  if (xdgCacheHome != nullptr && xdgCacheHome[0] == '/') {
    cache = xdgCacheHome;
  } else if (home != nullptr && home[0] == '/') {
    cache = std::filesystem::path(home) / ".cache";
  } else {
    return std::nullopt;
  }
  return cache / std::string(identifier) / "refused-release";
}

Result<void> refuseRelease(const std::filesystem::path& file, std::string_view version) {
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  if (error) return fail(error.message());
  return base::replaceFile(file, std::string(version) + "\n", {.mode = 0600, .sync = {}});
}

bool isRefused(const std::filesystem::path& file, const base::Version& version) {
  base::UniqueFd fd(open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) return false;
  // The extra byte exposes an overlong file: a read of 257 bytes is rejected, where a full
  // 256-byte buffer could not tell.
  std::array<char, kMaxFileBytes + 1> buffer{};
  const ssize_t got = read(fd.get(), buffer.data(), buffer.size());
  if (got <= 0 || static_cast<std::size_t>(got) > kMaxFileBytes) return false;
  std::string_view text(buffer.data(), static_cast<std::size_t>(got));
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  auto refused = base::parseVersion(text);
  // With 1.5.0 stored, 1.5.0 itself and 1.4.9 are refused, while 1.5.1 is not.
  return refused && !(version > *refused);
}

}  // namespace halvex::updater
