// The release that did not start here, so that it is not offered again.
//
// When a new version ends before proving itself and the previous one is back (restart/first_start_watch.h),
// its version is written to one small file in the user's cache folder. Until a release newer than that one
// appears, the update task finds nothing to offer. The file is a cache in the XDG sense: removing it only
// means the failed release is offered once more.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "base/result.h"
#include "base/semver.h"

namespace halvex::updater {

// $XDG_CACHE_HOME (or $HOME/.cache)/<identifier>/refused-release; none without either (relative values are
// ignored, as the XDG rules say).
std::optional<std::filesystem::path> refusedReleaseFile(const char* xdgCacheHome, const char* home,
                                                        std::string_view identifier);

// Writes `version` to `file`, synced before it takes the file's name.
Result<void> refuseRelease(const std::filesystem::path& file, std::string_view version);

// True when `version` is not newer than the one `file` names. False without a readable file.
bool isRefused(const std::filesystem::path& file, const base::Version& version);

}  // namespace halvex::updater
