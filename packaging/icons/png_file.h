// Writing and reading RGBA images as PNG files, for the packaging icons.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "base/result.h"

namespace halvex::packaging {

struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // 8 bits per channel, not premultiplied, row-major, top row first
};

// 8-bit RGBA PNG with no time or text chunks, so the same pixels always give the same file.
Result<void> writePng(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
                      std::span<const std::uint8_t> rgba);

Result<RgbaImage> readPng(const std::filesystem::path& path);

}  // namespace halvex::packaging
