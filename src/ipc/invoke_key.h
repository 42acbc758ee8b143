// The per-process invoke key: 16 bytes from getentropy, Z85-encoded into 20 characters. The page's invoke
// script embeds it; every call must carry it.
#pragma once

#include <string>

#include "base/result.h"

namespace halvex::ipc {

// Fails (with the system's reason) when the random source cannot deliver; start-up stops then.
Result<std::string> makeInvokeKey();

}  // namespace halvex::ipc
