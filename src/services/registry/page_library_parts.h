// The services' parts of the page library: every `src/services/<name>/<part>_library.js`, embedded at build
// time, in the order of their paths. The page library assembles them with its own (ipc/page_scripts.h).
#pragma once

#include <span>

#include "ipc/page_scripts.h"

namespace halvex::services {

std::span<const ipc::LibraryPart> pageLibraryParts();

}  // namespace halvex::services
