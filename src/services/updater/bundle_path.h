// Which directory an installation may replace.
//
// The updater swaps a whole directory for a new one, so it must only ever touch a directory that our own
// installation laid out: one marked by a file named ".halvex-bundle" beside the executable (in the bundle
// itself, or in its Contents/MacOS directory). A marked directory that is "/", a well-known system
// directory, or the user's home (or one of its ancestors) is still refused: moving it aside would take far
// more than the application with it. Pure checks on the file system; any thread.
#pragma once

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace halvex::updater {

inline constexpr std::string_view kBundleMarker = ".halvex-bundle";
// The marker the Debian package adds beside the executable. It holds, on one line, the folder the package
// installs the bundle in. Such a bundle belongs to dpkg: it is updated with a package through the package
// manager, never swapped. A copy of it in another folder is a plain bundle.
inline constexpr std::string_view kPackageMarker = ".halvex-package";

// The directory an installation replaces: the executable's directory, or, in a Contents/MacOS layout, the
// ".app" directory two levels up. Only the path is looked at; checkBundle says whether it may be replaced.
Result<std::filesystem::path> bundlePathFor(const std::filesystem::path& executable);

// The bundle at `bundle`, resolved to its real path (no symbolic link left in it), when it is a marked
// directory that may be replaced. Otherwise "Failed to determine updater package extract path.".
Result<std::filesystem::path> checkBundle(const std::filesystem::path& bundle);

// True when the directory open at `directoryFd` carries the marker beside its executable. The marker must
// be a regular file; a symbolic link does not count.
bool hasBundleMarker(int directoryFd);

// True when the bundle open at `bundleFd`, at `bundle` (absolute, normal), is a package's: it carries the
// package marker, a regular file that names `bundle`.
bool isPackageBundle(int bundleFd, const std::filesystem::path& bundle);

// How the bundle at `bundle` is updated: release::kDebKind for a package's (isPackageBundle), else
// release::kBundleKind.
std::string_view installKindOf(const std::filesystem::path& bundle);

// True for "/" and the system directories an installation must never replace, and for `home` and its
// ancestors. `path` is absolute and normal.
bool isProtectedDirectory(const std::filesystem::path& path, const std::filesystem::path& home);

}  // namespace halvex::updater
