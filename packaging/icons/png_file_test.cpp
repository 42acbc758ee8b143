/*
 * Exercises the PNG writer and reader against real files in a scratch directory that exists for
 * one test at a time. Default icon pixels are written twice, compared byte for byte and read back,
 * and then two writes that must fail have their messages checked.
 */
#include "packaging/icons/png_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "app/config/default_icon.h"

namespace halvex::packaging {
namespace {

namespace fs = std::filesystem;

std::string bytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Stream-buffer iterators keep whitespace bytes, which formatted reading would skip.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PngFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running in parallel out of each other's directory.
    dir = fs::temp_directory_path() / ("halvex-png-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(PngFile, TheIconReadsBackPixelForPixelAndTheSamePixelsGiveTheSameFile) {
  for (std::uint32_t size : {32u, 256u}) {
    const std::vector<std::uint8_t> pixels = app::drawDefaultIcon(size);
    const fs::path first = dir / ("a" + std::to_string(size) + ".png");
    const fs::path second = dir / ("b" + std::to_string(size) + ".png");
    ASSERT_TRUE(writePng(first, size, size, pixels).ok());
    ASSERT_TRUE(writePng(second, size, size, pixels).ok());
    EXPECT_EQ(bytesOf(first), bytesOf(second));
    // A PNG starts with the byte 0x89, so the letters sit at offsets 1 to 3.
    EXPECT_EQ(bytesOf(first).substr(1, 3), "PNG");

    auto read = readPng(first);
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_EQ(read->width, size);
    EXPECT_EQ(read->height, size);
    EXPECT_EQ(read->rgba, pixels);
  }
}

TEST_F(PngFile, AWrongPixelCountOrAnUnwritablePathIsAnError) {
  // 15 bytes is one short of 2 × 2 × 4 = 16.
  EXPECT_EQ(writePng(dir / "x.png", 2, 2, std::vector<std::uint8_t>(15)).error().message,
            "the image holds 15 bytes, not 2 × 2 × 4");
  // Four bytes are right for one pixel, so this gets past the size check and fails on the absent
  // directory.
  auto unwritable = writePng(dir / "missing" / "x.png", 1, 1, std::vector<std::uint8_t>(4));
  ASSERT_FALSE(unwritable.ok());
  EXPECT_TRUE(
      unwritable.error().message.starts_with("cannot write `" + (dir / "missing" / "x.png").string() + "`"));
}

}  // namespace
}  // namespace halvex::packaging
