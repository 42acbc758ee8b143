// Semantic versions: major.minor.patch, optional pre-release after "-", optional build metadata after "+".
//
// The order is total and agrees with equality, and build metadata takes part in both: after the numbers and
// the pre-release, the build identifiers are compared field by field the same way as pre-release ones. The
// updater relies on this to tell "1.4.0+b7" from "1.4.0+b8" when downgrades are allowed.
//
// Pure values; safe to share between threads.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace halvex::base {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  // Dot-separated identifiers, without the leading "-" / "+". Empty means absent.
  std::vector<std::string> prerelease;
  std::vector<std::string> build;

  // The canonical text, e.g. "1.0.0-rc.1+build.5". parseVersion(v.toString()) == v.
  std::string toString() const;

  friend std::strong_ordering operator<=>(const Version& a, const Version& b);
  friend bool operator==(const Version& a, const Version& b) = default;
};

// Strict parse: no leading "v", no surrounding spaces. Numbers must fit in 64 bits (a larger one is refused
// with an error rather than truncated, so two distinct versions can never compare equal). Numeric pre-release
// identifiers must not have leading zeros; build identifiers may.
Result<Version> parseVersion(std::string_view text);

}  // namespace halvex::base
