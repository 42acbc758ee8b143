/*
 * Reduces foreign text to its first non-blank line, trimming before the cap applies so that blanks
 * don't use it up.
 */
#include "base/log_line.h"

namespace halvex::base {

std::string firstLogLine(std::string_view text, std::size_t cap) {
  const std::size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return {};
  text.remove_prefix(start);
  text = text.substr(0, text.find_first_of("\r\n"));
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  std::string line(text.substr(0, cap));
  // Without the cast, UTF-8 bytes would be negative where char is signed and count as control
  // characters.
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return line;
}

}  // namespace halvex::base
