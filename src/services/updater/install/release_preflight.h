// Starting the new bundle's executable once, before it replaces the installed one.
//
// A release built on a newer system (a newer C library, a shared library this machine lacks) would install
// fine and then never start again, with nothing left to update it. So the staged executable runs with
// `--version`, which prints the version alone and exits before anything else starts; the install goes on
// only when it ran and names the release being installed.
//
// The executable runs as an unprivileged user, never as root: the root helper names the user who asked for
// the update. It gets a minimal environment, no descriptor of ours but its own file, and a fixed time. It runs
// in a process group of its own, which is ended whole once it exits or its time is up: nothing it starts
// outlives the check or holds it up. (A process that leaves the group, with setsid, escapes that; it runs
// as the unprivileged user all the same.) Blocks the calling worker thread until it ends.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string_view>

#include "base/result.h"

namespace halvex::updater {

// The executable at the top of a bundle.
inline constexpr std::string_view kBundleExecutableName = "halvex";

struct PreflightUser {
  uid_t uid = 0;
  gid_t gid = 0;
};

struct PreflightOptions {
  // Who runs it; none: this process's user, unchanged. Changing to a user needs root.
  std::optional<PreflightUser> user;
  std::chrono::milliseconds timeLimit{30000};
};

// Runs kBundleExecutableName of the bundle open at `bundleFd` with `--version`. Fails with one line: "the
// new version cannot start here: ..." (with the reason), or "the new version names itself X, not Y".
Result<void> checkReleaseStarts(int bundleFd, std::string_view expectedVersion,
                                const PreflightOptions& options = {});

}  // namespace halvex::updater
