/*
 * Sends the message and its line break in one write, then flushes, because std::_Exit need not
 * flush.
 */
#include "app/startup/fatal.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace halvex::app {

void fatalExit(std::string_view message, int status) {
  const std::string line = std::string(message) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  std::_Exit(status);
}

}  // namespace halvex::app
