// Percent-encoding with the URL standard's encode sets, and percent-decoding. Internal to the URL parser.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace halvex::url {

// The encode sets of the URL standard; each is one bit in a per-byte table.
enum class EncodeSet : uint8_t {
  C0Control = 1,
  Fragment = 2,
  Query = 4,
  SpecialQuery = 8,
  Path = 16,
  Userinfo = 32,
};

// True when `byte` is in `set`. Every byte above 0x7E is in every set.
bool inEncodeSet(unsigned char byte, EncodeSet set);

// Appends `input` to `out`, each byte of `set` written as "%XX" (upper-case hex).
void appendPercentEncoded(std::string& out, std::string_view input, EncodeSet set);

inline void appendPercentEncoded(std::string& out, char c, EncodeSet set) {
  appendPercentEncoded(out, std::string_view(&c, 1), set);
}

// Appends the percent-decoding of `input` to `out`.
void appendPercentDecoded(std::string& out, std::string_view input);

inline bool isAsciiAlpha(char c) {
  return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}
inline bool isAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}
inline bool isAsciiHexDigit(char c) {
  return isAsciiDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}
inline char toAsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c | 0x20) : c;
}
inline int hexValue(char c) {
  return isAsciiDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
}

}  // namespace halvex::url
