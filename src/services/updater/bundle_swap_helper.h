// The privileged half of an install (see privileged_install.h): what the helper program does once pkexec
// has started it as root.
#pragma once

#include <string_view>

namespace halvex::updater {

// Arguments: <program> <bundle> <announced version> <signature (Base64)>; the archive arrives on
// `archiveFd`. Verifies the archive against `pubkeyBase64` (the key built into the helper), then installs it
// over the bundle, keeping the old bundle's owner. Returns the exit status: 0 on success, 1 on failure
// (reason on standard error), 2 for wrong arguments.
int runBundleSwapHelper(int argc, const char* const* argv, int archiveFd, std::string_view pubkeyBase64);

}  // namespace halvex::updater
