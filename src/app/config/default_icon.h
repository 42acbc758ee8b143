// The default window icon: 32 × 32 pixels, 8-bit RGBA, row-major, 4,096 bytes, built into the program.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace halvex::app {

struct Icon {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::span<const std::uint8_t> rgba;  // width * height * 4 bytes, row-major, top row first
};

inline constexpr std::uint32_t kDefaultIconSize = 32;
inline constexpr std::size_t kDefaultIconBytes = std::size_t{kDefaultIconSize} * kDefaultIconSize * 4;

// The pixels live in read-only static storage for the life of the process.
Icon defaultWindowIcon();

// The same mark at size × size pixels, in the layout above, for the packaging icons and the About dialog.
// At 32 pixels these are exactly the window icon's pixels; at other sizes edges are smoothed.
std::vector<std::uint8_t> drawDefaultIcon(std::uint32_t size);

// The same mark as an SVG document on the 32-unit grid, for the scalable packaging icon.
std::string defaultIconSvg();

}  // namespace halvex::app
