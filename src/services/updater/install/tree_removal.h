// Removing a directory tree without ever following a symbolic link out of it.
#pragma once

#include "base/result.h"

namespace halvex::updater {

// Removes `name` inside the directory open at `parentFd`, with everything below it. Symbolic links are
// removed, never followed. Directories that are not writable by their owner (a bundle may hold read-only
// ones) are made writable first. A missing `name` is success. Fails with the first system error.
Result<void> removeTree(int parentFd, const char* name);

}  // namespace halvex::updater
