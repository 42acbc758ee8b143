// Fatal start-up errors: the message and a line break on standard error, then the process ends at once.
#pragma once

#include <string_view>

namespace halvex::app {

// The status of every fatal start-up error except a failed context build.
inline constexpr int kFatalStatus = 1;
// The status when the application context cannot be built.
inline constexpr int kContextFailedStatus = 101;

// Never returns. Nothing is written to disk and no destructor runs: the process state is not trusted.
[[noreturn]] void fatalExit(std::string_view message, int status = kFatalStatus);

}  // namespace halvex::app
