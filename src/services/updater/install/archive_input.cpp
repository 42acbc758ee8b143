/*
 * Reads a descriptor to its end into one growing buffer, giving up once more than the limit has
 * arrived.
 */
#include "services/updater/install/archive_input.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "services/updater/file_descriptor.h"

namespace halvex::updater {

Result<std::vector<std::uint8_t>> readArchiveUpTo(int fd, std::size_t limit) {
  std::vector<std::uint8_t> archive;
  std::size_t used = 0;
  for (;;) {
    // Leaves at least 64 KiB free for each read; the buffer grows to 1 MiB, 2 MiB, 4 MiB and so
    // on.
    if (archive.size() - used < (1 << 16)) archive.resize(std::max<std::size_t>(archive.size() * 2, 1 << 20));
    ssize_t got = read(fd, archive.data() + used, archive.size() - used);
    if (got < 0) {
      if (errno == EINTR) continue;
      return osError(errno);
    }
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
    if (used > limit) return fail("the update archive is larger than an update may be");
  }
  archive.resize(used);
  return archive;
}

}  // namespace halvex::updater
