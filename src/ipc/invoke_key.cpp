#include "ipc/invoke_key.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "base/os_error.h"
#include "base/z85.h"

namespace halvex::ipc {

Result<std::string> makeInvokeKey() {
  std::array<std::uint8_t, 16> bytes{};
  if (getentropy(bytes.data(), bytes.size()) != 0)
    return base::osError("failed to read random bytes for the invoke key", errno);
  return z85::encode(bytes);
}

bool sameInvokeKey(std::string_view sent, std::string_view expected) {
  if (expected.empty()) return false;
  // Every character sent is read, against the expected key's characters in turn, whatever the lengths.
  unsigned char diff = sent.size() == expected.size() ? 0 : 1;
  for (std::size_t i = 0; i < sent.size(); ++i) {
    diff |= static_cast<unsigned char>(sent[i] ^ expected[i % expected.size()]);
  }
  return diff == 0;
}

}  // namespace halvex::ipc
