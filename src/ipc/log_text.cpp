#include "ipc/log_text.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "ipc/utf8.h"

namespace halvex::ipc {

std::string quotedPrefix(std::string_view text, std::size_t maxBytes) {
  std::size_t end = std::min(maxBytes, text.size());
  // A cut inside a character drops that character rather than show a replacement for its first bytes.
  auto continuation = [&](std::size_t i) { return (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80; };
  if (end < text.size()) {
    for (int back = 0; back < 3 && end > 0 && continuation(end); ++back) --end;
  }
  std::string quoted = nlohmann::json(toValidUtf8(text.substr(0, end))).dump(-1, ' ', true);
  if (end < text.size()) quoted += " (cut, " + std::to_string(text.size()) + " bytes in all)";
  return quoted;
}

}  // namespace halvex::ipc
