#include "app/config/default_icon.h"

namespace halvex::app {

namespace {

// The mark is drawn at compile time, so the program carries a fixed 4,096-byte constant without a generated
// source file: a white "H" on a teal square with rounded corners, transparent outside the corners.
constexpr std::array<std::uint8_t, kDefaultIconBytes> drawDefaultIcon() {
  constexpr int kSize = static_cast<int>(kDefaultIconSize);
  constexpr int kRadius = 6;
  std::array<std::uint8_t, kDefaultIconBytes> pixels{};
  auto insideRoundedSquare = [](int x, int y) {
    // Distance to the nearest corner centre, for pixels in a corner box; every other pixel is inside.
    const int cx = x < kRadius ? kRadius : (x >= kSize - kRadius ? kSize - 1 - kRadius : x);
    const int cy = y < kRadius ? kRadius : (y >= kSize - kRadius ? kSize - 1 - kRadius : y);
    const int dx = x - cx;
    const int dy = y - cy;
    return dx * dx + dy * dy <= kRadius * kRadius;
  };
  auto onLetter = [](int x, int y) {
    const bool inRows = y >= 8 && y < 24;
    const bool leftStem = x >= 9 && x < 13;
    const bool rightStem = x >= 19 && x < 23;
    const bool bar = x >= 13 && x < 19 && y >= 14 && y < 18;
    return inRows && (leftStem || rightStem || bar);
  };
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const auto at = static_cast<std::size_t>((y * kSize + x) * 4);
      if (!insideRoundedSquare(x, y)) continue;  // stays fully transparent
      const bool white = onLetter(x, y);
      pixels[at + 0] = white ? 0xff : 0x1f;
      pixels[at + 1] = white ? 0xff : 0x6f;
      pixels[at + 2] = white ? 0xff : 0x8b;
      pixels[at + 3] = 0xff;
    }
  }
  return pixels;
}

constexpr std::array<std::uint8_t, kDefaultIconBytes> kDefaultIconPixels = drawDefaultIcon();

}  // namespace

Icon defaultWindowIcon() {
  return Icon{kDefaultIconSize, kDefaultIconSize, kDefaultIconPixels};
}

}  // namespace halvex::app
