// Z85 (ZeroMQ Base-85): every 4 bytes, read as a big-endian 32-bit word, become 5 characters of the Z85
// alphabet, most significant digit first. Pure functions, any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace halvex::z85 {

// Fails when the length is not a multiple of 4.
Result<std::string> encode(std::span<const std::uint8_t> bytes);
// Fails when the length is not a multiple of 5, a character is outside the alphabet, or a group
// exceeds 32 bits.
Result<std::vector<std::uint8_t>> decode(std::string_view text);

}  // namespace halvex::z85
