#include "app/menu_entry/refresh.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/menu_entry/user_entry.h"
#include "base/file_replace.h"
#include "base/os_error.h"
#include "base/try.h"
#include "base/unique_fd.h"
#include "services/updater/bundle_path.h"

namespace halvex::app::menu_entry {
namespace {

namespace fs = std::filesystem;

// Far above a desktop entry (a few hundred bytes) and the largest icon (a 256-pixel PNG, some KiB).
constexpr std::size_t kMaxFileBytes = std::size_t{4} << 20;

Error systemError(const fs::path& path, int errnum) {
  return base::osError(path.string(), errnum);
}

// The file's bytes; nothing when it does not exist.
Result<std::optional<std::string>> readFile(const fs::path& path) {
  base::UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd.valid()) {
    if (errno == ENOENT) return std::optional<std::string>();
    return systemError(path, errno);
  }
  std::string content;
  char buffer[16384];
  for (;;) {
    const ssize_t got = read(fd.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return systemError(path, errno);
    if (got == 0) return std::optional<std::string>(std::move(content));
    content.append(buffer, static_cast<std::size_t>(got));
    if (content.size() > kMaxFileBytes) return fail(path.string() + " is too large");
  }
}

// Replaces `path` with `content` in one step (base/file_replace.h), so the desktop never reads half a file,
// unless it holds exactly that already.
Result<void> replaceFile(const fs::path& path, const std::string& content) {
  auto existing = readFile(path);
  if (existing && *existing == content) return {};
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  if (error) return fail(path.parent_path().string() + ": " + error.message());
  return base::replaceFile(path, content, {.mode = 0644, .sync = {}});
}

// The names in the bundle's icons/ folder; none when it has no such folder.
std::vector<std::string> iconNames(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (entry.is_regular_file(error)) names.push_back(entry.path().filename().string());
  }
  return names;
}

}  // namespace

Result<void> refreshUserMenuEntry(const fs::path& executable, std::string_view id, const fs::path& dataHome) {
  auto location = updater::bundlePathFor(executable);
  if (!location) return {};
  auto directory = updater::checkBundle(*location);
  if (!directory) return {};
  struct stat status {};
  if (stat(directory->c_str(), &status) != 0) return systemError(*directory, errno);
  const Bundle bundle{*directory, *directory / executable.lexically_relative(*location), status.st_uid == 0};
  if (installedByPackage(bundle)) return {};

  const std::string entryName = std::string(id) + ".desktop";
  auto bundleEntry = TRY(readFile(bundle.directory / entryName));
  if (!bundleEntry) return fail("the bundle has no " + entryName);
  auto entry = TRY(userEntry(*bundleEntry, bundle));

  const fs::path target = dataHome / "applications" / entryName;
  auto existing = TRY(readFile(target));
  if (!mayReplace(existing)) return {};

  // Icons first, so that the launcher finds them as soon as it sees the entry.
  for (const std::string& name : iconNames(bundle.directory / "icons")) {
    auto place = themeIconPath(name, id);
    if (!place) continue;
    auto icon = TRY(readFile(bundle.directory / "icons" / name));
    if (!icon) continue;
    TRY(replaceFile(dataHome / *place, *icon));
  }
  return replaceFile(target, entry);
}

}  // namespace halvex::app::menu_entry
