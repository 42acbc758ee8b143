/*
 * Converts between bytes and Z85 text group by group: encode peels base-85 digits off each 32-bit
 * word, and decode rebuilds the word through a reverse table computed from the same alphabet at
 * compile time. Both check the total length first, so their loops can index a full group. Empty
 * input passes and gives an empty result.
 */
#include "base/z85.h"

#include <array>

namespace halvex::z85 {
namespace {

constexpr std::string_view kAlphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

constexpr std::array<int, 256> makeDecodeTable() {
  std::array<int, 256> table{};
  // Zero is a real digit, the value of '0', so bytes outside the alphabet need -1 to stand apart.
  for (auto& entry : table) entry = -1;
  for (std::size_t i = 0; i < kAlphabet.size(); ++i)
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int>(i);
  return table;
}
constexpr std::array<int, 256> kDecode = makeDecodeTable();

}  // namespace

Result<std::string> encode(std::span<const std::uint8_t> bytes) {
  if (bytes.size() % 4 != 0) return fail("Z85 input length must be a multiple of 4");
  std::string out;
  out.reserve(bytes.size() / 4 * 5);
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    std::uint32_t word = (std::uint32_t{bytes[i]} << 24) | (std::uint32_t{bytes[i + 1]} << 16) |
                         (std::uint32_t{bytes[i + 2]} << 8) | std::uint32_t{bytes[i + 3]};
    char group[5];
    // The remainder is the lowest digit, so the group fills from its right end.
    for (int d = 4; d >= 0; --d) {
      group[d] = kAlphabet[word % 85];
      word /= 85;
    }
    out.append(group, 5);
  }
  return out;
}

Result<std::vector<std::uint8_t>> decode(std::string_view text) {
  if (text.size() % 5 != 0) return fail("Z85 text length must be a multiple of 5");
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 5 * 4);
  for (std::size_t i = 0; i < text.size(); i += 5) {
    // Five digits reach up to 85^5 - 1 = 4437053124, which 32 bits cannot hold; the wider type
    // keeps the excess for the range check below.
    std::uint64_t word = 0;
    for (std::size_t d = 0; d < 5; ++d) {
      int digit = kDecode[static_cast<unsigned char>(text[i + d])];
      if (digit < 0) return fail("invalid Z85 character");
      word = word * 85 + static_cast<std::uint64_t>(digit);
    }
    if (word > 0xFFFFFFFFu) return fail("Z85 group exceeds 32 bits");
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(word >> shift));
  }
  return out;
}

}  // namespace halvex::z85
