// Code-point helpers shared by the URL pattern tokenizer, parsers and regular-expression translator.
// Pattern algorithms index by code point, so inputs are decoded once into a std::u32string and the
// pieces that leave the algorithms are encoded back to UTF-8. Pure functions; safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace halvex::url::pattern_internal {

// Decodes UTF-8; each ill-formed sequence becomes U+FFFD, the way a browser turns bytes into a string.
std::u32string decodeUtf8(std::string_view input);
std::string encodeUtf8(std::u32string_view input);
void appendUtf8(std::string& out, char32_t codePoint);

inline bool isAsciiDigit(char32_t c) {
  return c >= U'0' && c <= U'9';
}
inline bool isAsciiAlpha(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}
inline bool isAsciiHexDigit(char32_t c) {
  return isAsciiDigit(c) || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F');
}

// A code point allowed in a ":name" (identifier rules: ID_Start or "$" / "_" first, then ID_Continue,
// "$", ZWNJ or ZWJ).
bool isValidNameCodePoint(char32_t c, bool first);

}  // namespace halvex::url::pattern_internal
