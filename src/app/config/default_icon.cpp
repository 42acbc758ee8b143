#include "app/config/default_icon.h"

#include <cstdio>

namespace halvex::app {

namespace {

// The mark: a white "H" on a teal square with rounded corners, transparent outside the corners. Its
// geometry is in units of the 32-pixel grid, with (u, v) a point inside that grid; pixel (x, y) of the
// 32-pixel icon has its centre at (x + 0.5, y + 0.5).
constexpr double kGrid = kDefaultIconSize;
constexpr double kRadius = 6;
constexpr std::uint8_t kTeal[3] = {0x1f, 0x6f, 0x8b};

// An axis-aligned rectangle of the grid, its left and top edges inside, its right and bottom edges outside.
struct Rect {
  double left, top, right, bottom;
};
// The letter: its two stems and the bar between them.
constexpr Rect kLetter[] = {{9, 8, 13, 24}, {19, 8, 23, 24}, {13, 14, 19, 18}};

constexpr bool insideRoundedSquare(double u, double v) {
  // Distance to the nearest corner centre, for points in a corner box; every other point is inside.
  constexpr double kLow = kRadius + 0.5;
  constexpr double kHigh = kGrid - kRadius - 0.5;
  const double cu = u < kLow ? kLow : (u > kHigh ? kHigh : u);
  const double cv = v < kLow ? kLow : (v > kHigh ? kHigh : v);
  const double du = u - cu;
  const double dv = v - cv;
  return du * du + dv * dv <= kRadius * kRadius;
}

constexpr bool onLetter(double u, double v) {
  for (const Rect& part : kLetter) {
    if (u >= part.left && u < part.right && v >= part.top && v < part.bottom) return true;
  }
  return false;
}

// Each pixel averages samplesPerAxis² points spread evenly over it. With one sample per pixel at 32 pixels
// the points are the grid's pixel centres, which reproduces the built-in icon exactly.
template <class Pixels>
constexpr void drawMark(std::uint32_t size, std::uint32_t samplesPerAxis, Pixels& pixels) {
  const double scale = kGrid / size;
  const std::uint32_t samples = samplesPerAxis * samplesPerAxis;
  for (std::uint32_t y = 0; y < size; ++y) {
    for (std::uint32_t x = 0; x < size; ++x) {
      std::uint32_t inside = 0;
      std::uint32_t white = 0;
      for (std::uint32_t sy = 0; sy < samplesPerAxis; ++sy) {
        for (std::uint32_t sx = 0; sx < samplesPerAxis; ++sx) {
          const double u = (x + (sx + 0.5) / samplesPerAxis) * scale;
          const double v = (y + (sy + 0.5) / samplesPerAxis) * scale;
          if (!insideRoundedSquare(u, v)) continue;
          ++inside;
          if (onLetter(u, v)) ++white;
        }
      }
      const std::size_t at = (static_cast<std::size_t>(y) * size + x) * 4;
      if (inside == 0) continue;  // stays fully transparent
      // Straight (not premultiplied) alpha: the colour averages the covered samples only.
      for (int channel = 0; channel < 3; ++channel) {
        const std::uint32_t sum = white * 0xffu + (inside - white) * kTeal[channel];
        pixels[at + channel] = static_cast<std::uint8_t>((sum + inside / 2) / inside);
      }
      pixels[at + 3] = static_cast<std::uint8_t>((inside * 0xffu + samples / 2) / samples);
    }
  }
}

// Drawn at compile time, so the program carries a fixed 4,096-byte constant without a generated source file.
constexpr std::array<std::uint8_t, kDefaultIconBytes> drawDefaultWindowIcon() {
  std::array<std::uint8_t, kDefaultIconBytes> pixels{};
  drawMark(kDefaultIconSize, 1, pixels);
  return pixels;
}

constexpr std::array<std::uint8_t, kDefaultIconBytes> kDefaultIconPixels = drawDefaultWindowIcon();

}  // namespace

Icon defaultWindowIcon() {
  return Icon{kDefaultIconSize, kDefaultIconSize, kDefaultIconPixels};
}

std::vector<std::uint8_t> drawDefaultIcon(std::uint32_t size) {
  if (size == kDefaultIconSize) return {kDefaultIconPixels.begin(), kDefaultIconPixels.end()};
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * size * 4);
  drawMark(size, 4, pixels);
  return pixels;
}

std::string defaultIconSvg() {
  // The rounded square's edges lie where the distance test above puts them: half a unit inside the grid.
  char text[512];
  int used =
      std::snprintf(text, sizeof text,
                    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%g\" height=\"%g\" "
                    "viewBox=\"0 0 %g %g\">\n"
                    "  <rect x=\"0.5\" y=\"0.5\" width=\"%g\" height=\"%g\" rx=\"%g\" "
                    "fill=\"#%02x%02x%02x\"/>\n  <path fill=\"#ffffff\" d=\"",
                    kGrid, kGrid, kGrid, kGrid, kGrid - 1, kGrid - 1, kRadius, kTeal[0], kTeal[1], kTeal[2]);
  std::string svg(text, static_cast<std::size_t>(used));
  // One path of the letter's parts, so that no seam shows where they meet.
  for (const Rect& part : kLetter) {
    used = std::snprintf(text, sizeof text, "M%g %gH%gV%gH%gZ", part.left, part.top, part.right, part.bottom,
                         part.left);
    svg.append(text, static_cast<std::size_t>(used));
  }
  svg += "\"/>\n</svg>\n";
  return svg;
}

}  // namespace halvex::app
