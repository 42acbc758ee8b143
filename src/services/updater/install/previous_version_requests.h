// The privileged helper's requests about the version an install kept root's beside the new bundle
// (kept_bundle.h), for a bundle that root owns:
//   <helper> --roll-back      the new version did not start: swap the kept one back, remove the failed one
//   <helper> --drop-previous  the new version proved itself: remove the kept one
// Like the install, neither takes a path: the bundle is the one the helper sits in (own_bundle.h), and the
// only bundle they ever touch is the one root-owned kept directory beside it (findKeptBundle), which only
// this helper, as root, can have made there.
#pragma once

#include <string_view>

namespace halvex::updater {

inline constexpr std::string_view kRollBackRequest = "--roll-back";
inline constexpr std::string_view kDropPreviousRequest = "--drop-previous";

// True for one of the two requests above.
bool isPreviousVersionRequest(std::string_view argument);

// Carries out `request` for the bundle that holds this program. Returns the exit status: 0 on success, 1 on
// a refusal or failure (one line on standard error).
int runPreviousVersionRequest(std::string_view request);

}  // namespace halvex::updater
