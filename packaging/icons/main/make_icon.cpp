// halvex-make-icon SIZE OUTPUT.png: the default icon's mark at SIZE × SIZE pixels, as a PNG file.
// halvex-make-icon scalable OUTPUT.svg: the same mark as an SVG document.
// Runs at build time to make the packaging icons, so they never drift from the icon the program carries.
#include <charconv>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "app/config/default_icon.h"
#include "packaging/icons/png_file.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "scalable") {
    const std::string svg = halvex::app::defaultIconSvg();
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << svg;
    out.close();
    if (!out) {
      std::fprintf(stderr, "halvex-make-icon: cannot write %s\n", argv[2]);
      return 1;
    }
    return 0;
  }
  std::uint32_t size = 0;
  const std::string_view sizeText = argc == 3 ? argv[1] : "";
  auto [end, error] = std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size);
  if (argc != 3 || error != std::errc() || end != sizeText.data() + sizeText.size() || size == 0 ||
      size > 1024) {
    std::fprintf(stderr, "usage: halvex-make-icon SIZE(1-1024) OUTPUT.png | scalable OUTPUT.svg\n");
    return 2;
  }
  auto written = halvex::packaging::writePng(argv[2], size, size, halvex::app::drawDefaultIcon(size));
  if (!written) {
    std::fprintf(stderr, "halvex-make-icon: %s\n", written.error().message.c_str());
    return 1;
  }
  return 0;
}
