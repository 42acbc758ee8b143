/*
 * Converts between tightly packed RGBA bytes and PNG files through libpng's simplified API. Each
 * function sets up its own png_image, so the two share no state, and a libpng failure comes back
 * as an error naming the path.
 */
#include "packaging/icons/png_file.h"

#include <png.h>

#include <cstring>
#include <string>

namespace halvex::packaging {

Result<void> writePng(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
                      std::span<const std::uint8_t> rgba) {
  // Widening before the multiplication avoids 32-bit overflow; a 2 × 2 image needs exactly 16
  // bytes.
  if (rgba.size() != static_cast<std::size_t>(width) * height * 4)
    return fail("the image holds " + std::to_string(rgba.size()) + " bytes, not " + std::to_string(width) +
                " × " + std::to_string(height) + " × 4");
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr)) {
    std::string reason = image.message;
    png_image_free(&image);
    return fail("cannot write `" + path.string() + "`: " + reason);
  }
  return {};
}

Result<RgbaImage> readPng(const std::filesystem::path& path) {
  png_image image;
  // libpng refuses to begin reading unless the opaque pointer is null and the version is set.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  RgbaImage result;
  if (png_image_begin_read_from_file(&image, path.c_str())) {
    // Beginning the read fills in the file's own format, so RGBA must be requested afterwards and
    // before PNG_IMAGE_SIZE uses it.
    image.format = PNG_FORMAT_RGBA;
    result.width = image.width;
    result.height = image.height;
    result.rgba.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, result.rgba.data(), 0, nullptr)) return result;
  }
  std::string reason = image.message;
  png_image_free(&image);
  return fail("cannot read `" + path.string() + "`: " + reason);
}

}  // namespace halvex::packaging
