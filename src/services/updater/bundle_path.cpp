/*
 * Narrows an executable's path down to a directory that an update may move aside. bundlePathFor
 * derives a candidate from the path text alone; checkBundle resolves it, tests it against the
 * protected directories and only then looks for the marker, so its result, the resolved path, is
 * the one to act on. installKindOf answers a separate question, package or plain bundle, and
 * repeats none of those checks. Nothing is kept between calls: the file system and HOME are read
 * afresh each time.
 */
#include "services/updater/bundle_path.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "base/unique_fd.h"
#include "release/target.h"
#include "services/updater/errors.h"

namespace halvex::updater {
namespace {

// Directories below the top level that hold shared system content. Every top-level directory is refused
// on its own (see isProtectedDirectory), so only deeper ones are listed.
constexpr std::array<std::string_view, 33> kSystemDirectories = {
    "/usr/bin",         "/usr/sbin",          "/usr/lib",           "/usr/lib32",       "/usr/lib64",
    "/usr/libx32",      "/usr/libexec",       "/usr/include",       "/usr/share",       "/usr/src",
    "/usr/games",       "/usr/local",         "/usr/local/bin",     "/usr/local/sbin",  "/usr/local/lib",
    "/usr/local/lib64", "/usr/local/libexec", "/usr/local/include", "/usr/local/share", "/usr/local/src",
    "/usr/local/games", "/usr/local/etc",     "/var/lib",           "/var/cache",       "/var/tmp",
    "/var/log",         "/var/opt",           "/var/local",         "/var/mail",        "/var/spool",
    "/var/backups",     "/var/www",           "/etc/opt",
};

bool isRegularFileAt(int directoryFd, const char* path) {
  // With AT_SYMLINK_NOFOLLOW a link is described as itself, so it fails S_ISREG even when it
  // points at a regular file.
  struct stat info {};
  return fstatat(directoryFd, path, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
}

// A relative or empty HOME is passed over in favour of the effective user's password entry. An
// empty result means no home is known, and isProtectedDirectory then skips its home test.
std::filesystem::path homeDirectory() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
  if (const passwd* entry = getpwuid(geteuid()); entry != nullptr && entry->pw_dir != nullptr)
    return entry->pw_dir;
  return {};
}

std::filesystem::path realPath(const std::filesystem::path& path) {
  // Given a null buffer, realpath allocates the result itself, so it is copied and then freed
  // here. It fails when a component is missing, which callers see as an empty path.
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return {};
  std::filesystem::path result(resolved);
  std::free(resolved);
  return result;
}

}  // namespace

bool isPackageBundle(int bundleFd, const std::filesystem::path& bundle) {
  const std::string marker(kPackageMarker);
  // Opening relative to bundleFd reads the marker of the directory the caller holds open, even if
  // its path is renamed meanwhile. O_NOFOLLOW makes the open fail on a link.
  base::UniqueFd file(openat(bundleFd, marker.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  if (!file.valid() || fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // A path and its line end; anything longer is no marker of ours.
  std::array<char, PATH_MAX + 2> text{};
  // A read may return less than asked for, so the loop gathers bytes until the end of the file. A
  // full buffer is refused at once, before a zero-length read could pass for that end.
  std::size_t used = 0;
  for (;;) {
    ssize_t got = read(file.get(), text.data() + used, text.size() - used);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    used += static_cast<std::size_t>(got);
    if (used == text.size()) return false;
  }
  // For "/opt/Halvex" the marker holds 12 bytes; the line end comes off and the remaining 11 must
  // equal the bundle path. This compares text, so another spelling of the same folder does not
  // match.
  std::string_view named(text.data(), used);
  if (!named.ends_with('\n')) return false;
  named.remove_suffix(1);
  return !named.empty() && named == bundle.string();
}

std::string_view installKindOf(const std::filesystem::path& bundle) {
  // A directory that cannot be opened is reported as a plain bundle, not as an error.
  base::UniqueFd directory(open(bundle.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.valid() && isPackageBundle(directory.get(), bundle)) return release::kDebKind;
  return release::kBundleKind;
}

bool hasBundleMarker(int directoryFd) {
  const std::string marker(kBundleMarker);
  const std::string nested = "Contents/MacOS/" + marker;
  return isRegularFileAt(directoryFd, marker.c_str()) || isRegularFileAt(directoryFd, nested.c_str());
}

bool isProtectedDirectory(const std::filesystem::path& path, const std::filesystem::path& home) {
  // "/" and every top-level directory (/usr, /opt, /home, /etc ...): a bundle always sits below one.
  if (std::distance(path.begin(), path.end()) <= 2) return true;
  // Whole paths are compared, not prefixes: "/usr/local" is refused while "/usr/local/Halvex"
  // passes.
  for (std::string_view system : kSystemDirectories)
    if (path == system) return true;
  if (!home.empty()) {
    // The home directory or one of its ancestors: moving it would move the user's files with it.
    const std::filesystem::path normalHome = home.lexically_normal();
    // Both paths are walked in step until they differ or one ends. With home "/home/u/work", the
    // path "/home/u" runs out first and is protected; "/home/u/work/app" outlasts the home and is
    // not.
    auto component = path.begin();
    for (auto homeComponent = normalHome.begin();
         component != path.end() && homeComponent != normalHome.end() && *component == *homeComponent;
         ++component, ++homeComponent) {
    }
    if (component == path.end()) return true;
  }
  return false;
}

Result<std::filesystem::path> checkBundle(const std::filesystem::path& bundle) {
  const Error refused = fail(std::string(errors::kNoBundlePath));
  // A relative path is refused before realpath could resolve it against the current directory.
  if (!bundle.is_absolute()) return refused;
  std::filesystem::path real = realPath(bundle);
  if (real.empty()) return refused;
  // The home is resolved too, because `real` has no links left and the two are compared by
  // component. If it cannot be resolved, the unresolved home still takes part.
  const std::filesystem::path home = realPath(homeDirectory());
  if (isProtectedDirectory(real, home.empty() ? homeDirectory() : home)) return refused;
  // The marker is looked up through this descriptor, so it belongs to the directory that was
  // opened. O_NOFOLLOW refuses a link put in place of the last component since it was resolved.
  base::UniqueFd directory(open(real.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!directory.valid() || !hasBundleMarker(directory.get())) return refused;
  return real;
}

Result<std::filesystem::path> bundlePathFor(const std::filesystem::path& executable) {
  // A bare "halvex" has no parent and is refused. "/halvex" passes and yields "/", which
  // checkBundle then refuses.
  if (!executable.has_parent_path() || !executable.has_filename())
    return fail(std::string(errors::kNoBundlePath));
  std::filesystem::path directory = executable.parent_path();
  if (directory.string().find("Contents/MacOS") != std::string::npos) {
    // From "/Applications/Halvex.app/Contents/MacOS" the two steps drop "MacOS" and then
    // "Contents".
    std::filesystem::path bundle = directory.parent_path().parent_path();
    if (bundle.empty()) return fail(std::string(errors::kNoBundlePath));
    return bundle;
  }
  return directory;
}

}  // namespace halvex::updater
