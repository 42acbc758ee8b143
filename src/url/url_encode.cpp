/*
 * Percent-encodes and percent-decodes URL text byte by byte. The membership rules run once, at
 * compile time, and fill a 256-entry table of bit masks; the membership test and the encoder then
 * look up a byte there and test the bit of the requested set. Encoding and decoding both append to
 * the caller's string and keep what it already holds.
 */
#include "url/url_encode.h"

#include <array>

namespace halvex::url {
namespace {

constexpr uint8_t bits(EncodeSet set) {
  return static_cast<uint8_t>(set);
}

constexpr bool contains(std::string_view chars, int byte) {
  return chars.find(static_cast<char>(byte)) != std::string_view::npos;
}

constexpr bool isMember(EncodeSet set, int b) {
  // The byte runs from 0 to 255, so this covers DEL and every byte of a multi-byte UTF-8 sequence.
  // The space, 0x20, falls outside and is listed in the strings below instead.
  const bool c0 = b < 0x20 || b > 0x7E;
  const bool query = c0 || contains(" \"#<>", b);
  const bool path = query || contains("?^`{}", b);
  switch (set) {
    case EncodeSet::C0Control:
      return c0;
    case EncodeSet::Fragment:
      return c0 || contains(" \"<>`", b);
    case EncodeSet::Query:
      return query;
    case EncodeSet::SpecialQuery:
      return query || b == '\'';
    case EncodeSet::Path:
      return path;
    case EncodeSet::Userinfo:
      return path || contains("/:;=@[\\]^|", b);
  }
  return false;
}

// For each byte, one bit per set that holds it, so encoding costs one table load per byte.
constexpr std::array<uint8_t, 256> buildTable() {
  std::array<uint8_t, 256> table{};
  for (int b = 0; b < 256; ++b) {
    for (EncodeSet set : {EncodeSet::C0Control, EncodeSet::Fragment, EncodeSet::Query,
                          EncodeSet::SpecialQuery, EncodeSet::Path, EncodeSet::Userinfo}) {
      if (isMember(set, b)) table[b] |= bits(set);
    }
  }
  return table;
}

constexpr std::array<uint8_t, 256> kTable = buildTable();
constexpr char kHex[] = "0123456789ABCDEF";

}  // namespace

bool inEncodeSet(unsigned char byte, EncodeSet set) {
  return (kTable[byte] & bits(set)) != 0;
}

// The percent sign is in none of the sets, so escapes already in the input pass through unchanged:
// "%20" stays "%20".
void appendPercentEncoded(std::string& out, std::string_view input, EncodeSet set) {
  const uint8_t mask = bits(set);
  size_t i = 0;
  while (i < input.size()) {
    // Copy the run of bytes that need no escaping in one go; most components are one such run.
    size_t runEnd = i;
    while (runEnd < input.size() && !(kTable[static_cast<unsigned char>(input[runEnd])] & mask)) ++runEnd;
    out.append(input.data() + i, runEnd - i);
    if (runEnd == input.size()) break;
    const auto byte = static_cast<unsigned char>(input[runEnd]);
    const char escaped[3] = {'%', kHex[byte >> 4], kHex[byte & 0xF]};
    out.append(escaped, 3);
    i = runEnd + 1;
  }
}

void appendPercentDecoded(std::string& out, std::string_view input) {
  for (size_t i = 0; i < input.size(); ++i) {
    // A percent sign without two hex digits after it is copied as it stands, so "%4" and "%zz"
    // survive, while "%41" becomes 4 * 16 + 1 = 65, the letter "A".
    if (input[i] == '%' && i + 2 < input.size() && isAsciiHexDigit(input[i + 1]) &&
        isAsciiHexDigit(input[i + 2])) {
      out.push_back(static_cast<char>(hexValue(input[i + 1]) * 16 + hexValue(input[i + 2])));
      i += 2;
    } else {
      out.push_back(input[i]);
    }
  }
}

}  // namespace halvex::url
