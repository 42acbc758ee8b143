/*
 * Both rules cut a piece out of a header or host text by position, without checking that the rest
 * is well formed.
 */
#include "host/response_rules.h"

#include "base/ascii.h"

namespace halvex::host {

namespace {

std::string_view trimmed(std::string_view text) {
  auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

bool isAttachmentDisposition(std::string_view value) {
  // Without a ';' find gives npos and substr keeps the whole value.
  std::string_view type = trimmed(value.substr(0, value.find(';')));
  return base::equalsIgnoringAsciiCase(type, "attachment");
}

std::string certificateHost(std::string_view hostAndPort) {
  if (!hostAndPort.empty() && hostAndPort.front() == '[') {
    auto close = hostAndPort.find(']');
    // In "[::1]:8443" the ']' is at 4, so 3 characters from index 1 give "::1".
    return std::string(hostAndPort.substr(1, close == std::string_view::npos ? close : close - 1));
  }
  auto colon = hostAndPort.rfind(':');
  return std::string(colon == std::string_view::npos ? hostAndPort : hostAndPort.substr(0, colon));
}

}  // namespace halvex::host
