// ASCII-only text helpers for protocol text (HTTP header names, media types), where case folding and
// character classes are defined over ASCII alone and must not depend on the locale.
#pragma once

#include <string>
#include <string_view>

namespace halvex::base {

inline char asciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string asciiLowercase(std::string_view text);

// Equal once ASCII letters are folded to lower case; every other byte compares as it is.
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

// A token character of HTTP (RFC 9110, section 5.6.2): the characters of header names and media types.
bool isHttpTokenChar(char c);
// One or more token characters.
bool isHttpToken(std::string_view text);

}  // namespace halvex::base
