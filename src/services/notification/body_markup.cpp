/*
 * Copies a notification body byte by byte, replacing the three markup characters with entities
 * when the receiver reads markup.
 */
#include "services/notification/body_markup.h"

namespace halvex::notification {

std::string bodyForServer(std::string_view body, bool readsMarkup) {
  if (!readsMarkup) return std::string(body);
  std::string out;
  // A lower bound: an escape adds three or four bytes, so the string may still grow.
  out.reserve(body.size());
  for (char c : body) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace halvex::notification
