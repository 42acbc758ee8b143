// The update archive as the root helper receives it: read whole from a descriptor, up to a bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/result.h"

namespace halvex::updater {

// Reads `fd` to its end. An archive of `limit` bytes is read whole; one of more is refused as soon as the
// bytes read pass the limit, so that a caller cannot make the helper hold more than that.
Result<std::vector<std::uint8_t>> readArchiveUpTo(int fd, std::size_t limit);

}  // namespace halvex::updater
