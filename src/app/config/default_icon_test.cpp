/*
 * Checks the icon's outputs against one another and against fixed values, using points given in
 * grid units so that one set of coordinates serves both enlarged sizes.
 */
#include "app/config/default_icon.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

namespace halvex::app {
namespace {

using Pixel = std::array<std::uint8_t, 4>;

// Truncation picks the pixel that contains the point: at 128 pixels, (11, 12) becomes pixel (44,
// 48), whose bytes start at (48 * 128 + 44) * 4 = 24752. Both coordinates must be at least 0 and
// below 32 to stay inside the image.
Pixel pixelAt(const std::vector<std::uint8_t>& rgba, std::uint32_t size, double u, double v) {
  // (u, v) in units of the 32-pixel grid.
  const auto x = static_cast<std::size_t>(u * size / 32);
  const auto y = static_cast<std::size_t>(v * size / 32);
  const std::size_t at = (y * size + x) * 4;
  return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
}

TEST(DefaultIcon, At32PixelsItIsTheWindowIconItself) {
  const Icon window = defaultWindowIcon();
  const std::vector<std::uint8_t> drawn = drawDefaultIcon(32);
  EXPECT_TRUE(std::equal(drawn.begin(), drawn.end(), window.rgba.begin(), window.rgba.end()));
}

TEST(DefaultIcon, LargerSizesShowTheSameMarkWithSmoothCorners) {
  const Pixel teal = {0x1f, 0x6f, 0x8b, 0xff};
  const Pixel white = {0xff, 0xff, 0xff, 0xff};
  for (std::uint32_t size : {128u, 256u}) {
    SCOPED_TRACE(size);
    const std::vector<std::uint8_t> rgba = drawDefaultIcon(size);
    ASSERT_EQ(rgba.size(), std::size_t{size} * size * 4);
    EXPECT_EQ(pixelAt(rgba, size, 0.1, 0.1)[3], 0) << "corners are transparent";
    EXPECT_EQ(pixelAt(rgba, size, 16, 4), teal);
    EXPECT_EQ(pixelAt(rgba, size, 11, 12), white) << "left stem";
    EXPECT_EQ(pixelAt(rgba, size, 16, 16), white) << "bar";
    EXPECT_EQ(pixelAt(rgba, size, 16, 12), teal) << "between the stems, above the bar";

    // Sixteen samples a pixel allow alphas between 0 and 255. At least five distinct values means
    // at least three partial ones.
    std::set<std::uint8_t> alphas;
    for (std::size_t at = 0; at < rgba.size(); at += 4) {
      alphas.insert(rgba[at + 3]);
    }
    EXPECT_GT(alphas.size(), 4u) << "the rounded corners fade out";
  }
}

// The whole text is compared, so a change in spacing or number format fails too.
TEST(DefaultIcon, TheScalableIconIsTheSameMarkOnTheSameGrid) {
  EXPECT_EQ(defaultIconSvg(),
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\" viewBox=\"0 0 32 32\">\n"
            "  <rect x=\"0.5\" y=\"0.5\" width=\"31\" height=\"31\" rx=\"6\" fill=\"#1f6f8b\"/>\n"
            "  <path fill=\"#ffffff\" d=\"M9 8H13V24H9ZM19 8H23V24H19ZM13 14H19V18H13Z\"/>\n"
            "</svg>\n");
}

}  // namespace
}  // namespace halvex::app
