/*
 * Reads input in chunks under a byte cap and words the refusals for input that is over one.
 */
#include "ipc/input_limits.h"

#include <algorithm>
#include <array>

namespace halvex::ipc {
namespace {

std::string bodyTooLarge(std::size_t cap) {
  return "request body is larger than " + std::to_string(cap) + " bytes";
}

}  // namespace

std::string requestBodyTooLarge() {
  return bodyTooLarge(kMaxRequestBodyBytes);
}

std::string requestHeadTooLarge() {
  return "request path and headers are larger than " + std::to_string(kMaxRequestHeadBytes) + " bytes";
}

std::string postedMessageTooLarge() {
  return "message is larger than " + std::to_string(kMaxPostedMessageBytes) + " bytes";
}

Result<std::string> readBounded(const ReadSome& read, std::size_t cap) {
  std::string body;
  std::array<char, std::size_t{64} * 1024> chunk;
  for (;;) {
    // Cannot wrap, since a piece longer than the room returns before it is appended. With a cap of
    // 100 and 98 bytes held, the room is 2 and 3 bytes are asked for; getting all 3 proves the
    // excess.
    std::size_t room = cap - body.size();
    // One byte past the room is enough to tell that the input does not fit.
    std::size_t want = std::min(chunk.size(), room + 1);
    std::ptrdiff_t got = read(chunk.data(), want);
    if (got < 0) return fail("request body could not be read");
    if (got == 0) return body;
    if (static_cast<std::size_t>(got) > room) return fail(bodyTooLarge(cap));
    body.append(chunk.data(), static_cast<std::size_t>(got));
  }
}

}  // namespace halvex::ipc
