#include "ipc/invoke_key.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <system_error>

#include "base/z85.h"

namespace halvex::ipc {

Result<std::string> makeInvokeKey() {
  std::array<std::uint8_t, 16> bytes{};
  if (getentropy(bytes.data(), bytes.size()) != 0) {
    // std::strerror may share one buffer between threads; the category's message does not.
    return fail("failed to read random bytes for the invoke key: " + std::generic_category().message(errno));
  }
  return z85::encode(bytes);
}

}  // namespace halvex::ipc
