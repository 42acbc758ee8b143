// RFC 3339 date-time validation for the manifest's `pub_date`. Pure function.
#pragma once

#include <string_view>

#include "base/result.h"

namespace halvex::release {

// Accepts "YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)" ("t", "z" and a space separator allowed), with
// every component in range (the day for its month, leap years included; second 60 for leap seconds).
// The error names what is wrong, e.g. "the `month` component is out of range".
Result<void> validateRfc3339(std::string_view text);

}  // namespace halvex::release
