#include "ipc/invoke_key.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "base/z85.h"

namespace halvex::ipc {

Result<std::string> makeInvokeKey() {
  std::array<std::uint8_t, 16> bytes{};
  if (getentropy(bytes.data(), bytes.size()) != 0) {
    return fail(std::string("failed to read random bytes for the invoke key: ") + std::strerror(errno));
  }
  return z85::encode(bytes);
}

}  // namespace halvex::ipc
