// Telling a Debian package from any other file by its first bytes. Pure function.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace halvex::release {

// How much of a file isDebianPackage looks at.
inline constexpr std::size_t kDebianPackageHeaderBytes = 24;

// True when `bytes` starts as a Debian binary package does: an `ar` archive ("!<arch>\n") whose first
// member is named "debian-binary". Only the first kDebianPackageHeaderBytes are looked at; dpkg-deb reads
// the rest.
bool isDebianPackage(std::span<const std::uint8_t> bytes);

}  // namespace halvex::release
