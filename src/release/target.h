// What this build is: its operating-system word, processor word and package kind, the words a release
// feed names its downloads by. Pure functions.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace halvex::release {

// "linux", "darwin" or "windows" for the system this program was compiled for.
Result<std::string> currentTarget();
// "x86", "x86_64", "arm" or "aarch64" for the processor this program was compiled for.
Result<std::string> currentArch();
// The package formats a release feed names its downloads by: a plain application directory (what a
// release archive holds), and a Debian package, which updates as a package through the package manager.
inline constexpr std::string_view kBundleKind = "app";
inline constexpr std::string_view kDebKind = "deb";

}  // namespace halvex::release
