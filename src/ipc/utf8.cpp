#include "ipc/utf8.h"

#include <cstdint>

namespace halvex::ipc {
namespace {

// Length of the valid sequence starting at `i`, or 0 when the bytes there are not a valid sequence; in
// that case `invalidLength` is the length of the maximal invalid subpart (at least 1).
std::size_t validSequenceAt(std::string_view s, std::size_t i, std::size_t& invalidLength) {
  auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
  std::uint8_t b0 = byte(i);
  invalidLength = 1;
  if (b0 < 0x80) return 1;
  std::size_t need;
  std::uint8_t lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    if (i + k >= s.size()) return 0;
    std::uint8_t b = byte(i + k);
    std::uint8_t min = k == 1 ? lo : 0x80, max = k == 1 ? hi : 0xBF;
    if (b < min || b > max) return 0;
    invalidLength = k + 1;
  }
  return need + 1;
}

}  // namespace

bool isValidUtf8(std::string_view text) {
  std::size_t invalid = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = validSequenceAt(text, i, invalid);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string toValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t invalid = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = validSequenceAt(text, i, invalid);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      i += invalid;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  return out;
}

}  // namespace halvex::ipc
