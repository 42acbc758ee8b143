/*
 * Turns the exception being handled into one line on standard error.
 */
#include "base/c_boundary.h"

#include <cstdio>
#include <exception>

namespace halvex::base {

void reportExceptionAtBoundary(const char* handler) noexcept {
  try {
    // Rethrows the current exception to learn its type, so call this only from inside a catch
    // block; with none active, the program terminates.
    throw;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "[halvex] %s failed: %s\n", handler, error.what());
  } catch (...) {
    std::fprintf(stderr, "[halvex] %s failed with an exception of an unknown type\n", handler);
  }
}

}  // namespace halvex::base
