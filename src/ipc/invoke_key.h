// The per-process invoke key: 16 bytes from getentropy, Z85-encoded into 20 characters. The page's invoke
// script embeds it; every call must carry it.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace halvex::ipc {

// Fails (with the system's reason) when the random source cannot deliver; start-up stops then.
Result<std::string> makeInvokeKey();

// Whether a call carries `expected`, the process's key: the same length and the same characters, compared
// without an early exit so that the time taken does not tell how much of a guessed key was right. An empty
// `expected` matches nothing.
bool sameInvokeKey(std::string_view sent, std::string_view expected);

}  // namespace halvex::ipc
