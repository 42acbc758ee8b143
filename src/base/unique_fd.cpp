/*
 * Hands descriptors from pipe2 and fdopendir to their owners.
 */
#include "base/unique_fd.h"

#include <fcntl.h>

namespace halvex::base {

bool makePipe(Pipe& pipe) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  pipe.read.reset(fds[0]);
  pipe.write.reset(fds[1]);
  return true;
}

DirectoryStream openDirectoryStream(UniqueFd fd) {
  DirectoryStream stream(fdopendir(fd.get()));
  // The stream now owns it; otherwise fd's destructor closes it.
  if (stream) (void)fd.release();
  return stream;
}

}  // namespace halvex::base
