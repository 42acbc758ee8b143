// The system's reason for an errno value, as the project's error. Every error built from an errno goes
// through here, so that each reads "<what failed>: <the system's reason>", or the reason alone where the
// caller has already said what failed.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace halvex::base {

// "Permission denied", "No space left on device": what the system says about `errnum`. Not std::strerror:
// that may share one buffer between threads; the error category's message does not.
std::string osErrorText(int errnum);

// The reason alone.
Error osError(int errnum);
// "`context`: reason", e.g. osError("cannot read `" + path + "`", errno).
Error osError(std::string_view context, int errnum);

}  // namespace halvex::base
