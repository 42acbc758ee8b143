/*
 * Turns the host text of a URL into its canonical form. The entry point at the end picks the
 * branch: bracketed text is read as IPv6, the host of a non-special scheme is checked and escaped,
 * and the rest is percent-decoded and converted to an ASCII domain. The IPv4 test comes last, on
 * the converted domain, because decoding and mapping can produce digits and dots that the raw text
 * did not show.
 */
#include "url/url_host.h"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "url/url_encode.h"

namespace halvex::url {

bool isForbiddenHostCodePoint(char c) {
  switch (c) {
    case '\0':
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

namespace {

// The value of one IPv4 part ("0x1F", "017", "31"), or nullopt when it is not a number. Values above
// 2^32 are clamped: they fail later whatever their exact size.
std::optional<uint64_t> parseIpv4Number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  int radix = 10;
  // "0x" alone leaves no digits and counts as 0. A lone "0" is too short for either prefix and
  // stays decimal, while "09" becomes octal and fails on the 9.
  if (input.size() >= 2 && input[0] == '0' && (input[1] | 0x20) == 'x') {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  uint64_t value = 0;
  for (char c : input) {
    int digit;
    if (radix == 16 && isAsciiHexDigit(c)) {
      digit = hexValue(c);
    } else if (isAsciiDigit(c) && c - '0' < radix) {
      digit = c - '0';
    } else {
      return std::nullopt;
    }
    value = value * static_cast<uint64_t>(radix) + static_cast<uint64_t>(digit);
    // The clamp keeps a long run of digits from wrapping: 2^33 * 16 + 15 still fits in 64 bits,
    // and the next step clamps it again.
    if (value > (uint64_t{1} << 32)) value = uint64_t{1} << 33;
  }
  return value;
}

// Whether the last label (ignoring one trailing dot) is a number, which makes the host an IPv4 address
// or a failure, never a domain.
bool endsInANumber(std::string_view input) {
  if (!input.empty() && input.back() == '.') {
    input.remove_suffix(1);
    if (input.empty()) return false;
  }
  const size_t dot = input.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? input : input.substr(dot + 1);
  if (last.empty()) return false;
  // Plain digits count even where parsing fails: "09" is not valid octal, but it still sends the
  // host to the IPv4 parser, which refuses it.
  bool allDigits = true;
  for (char c : last) allDigits = allDigits && isAsciiDigit(c);
  return allDigits || parseIpv4Number(last).has_value();
}

// Reads all of `input` before it writes `out`, so `input` may be a view of `out`.
bool parseIpv4(std::string_view input, std::string& out) {
  if (!input.empty() && input.back() == '.') input.remove_suffix(1);
  std::array<uint64_t, 4> numbers{};
  size_t count = 0;
  size_t partStart = 0;
  // The loop runs one step past the end so that the last part, which has no dot after it, is
  // closed too. An empty part fails, so count is at least 1 afterwards.
  for (size_t i = 0; i <= input.size(); ++i) {
    if (i < input.size() && input[i] != '.') continue;
    if (count == 4) return false;
    const auto number = parseIpv4Number(input.substr(partStart, i - partStart));
    if (!number) return false;
    numbers[count++] = *number;
    partStart = i + 1;
  }
  for (size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return false;
  }
  const uint64_t last = numbers[count - 1];
  // The last part fills all the bytes the earlier parts leave. In "1.2" it has 5 - 2 = 3 bytes, so
  // it must be below 2^24, and the address is 1.0.0.2.
  if (last >= (uint64_t{1} << (8 * (5 - count)))) return false;
  uint64_t address = last;
  for (size_t i = 0; i + 1 < count; ++i) address += numbers[i] << (8 * (3 - i));
  char text[16];
  size_t length = 0;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const auto octet = static_cast<unsigned>((address >> shift) & 0xFF);
    if (octet >= 100) text[length++] = static_cast<char>('0' + octet / 100);
    if (octet >= 10) text[length++] = static_cast<char>('0' + octet / 10 % 10);
    text[length++] = static_cast<char>('0' + octet % 10);
    if (shift) text[length++] = '.';
  }
  out.assign(text, length);
  return true;
}

// Takes the text between the brackets. Pieces are stored from the left as they are read, "::" is
// expanded afterwards by moving the later pieces to the right end, and then the result is written
// out.
bool parseIpv6(std::string_view input, std::string& out) {
  std::array<uint16_t, 8> address{};
  int pieceIndex = 0;
  int compress = -1;
  size_t p = 0;
  const size_t n = input.size();
  auto at = [&](size_t i) { return i < n ? input[i] : '\0'; };
  if (at(p) == ':') {
    if (at(p + 1) != ':') return false;
    p += 2;
    // The "::" takes one zero piece itself, and compress marks the index just after it, where the
    // pieces to be moved begin.
    compress = ++pieceIndex;
  }
  while (p < n) {
    if (pieceIndex == 8) return false;
    // The colon that ends a piece is consumed with that piece, so a colon here is the second of a
    // "::". One address may hold a single "::".
    if (input[p] == ':') {
      if (compress != -1) return false;
      ++p;
      compress = ++pieceIndex;
      continue;
    }
    unsigned value = 0;
    int length = 0;
    while (length < 4 && p < n && isAsciiHexDigit(input[p])) {
      value = value * 16 + static_cast<unsigned>(hexValue(input[p]));
      ++p;
      ++length;
    }
    if (p < n && input[p] == '.') {
      // An embedded IPv4 address fills the last two pieces.
      if (length == 0) return false;
      // The digits were read as hex, so go back and read them again as decimal.
      p -= static_cast<size_t>(length);
      if (pieceIndex > 6) return false;
      int numbersSeen = 0;
      while (p < n) {
        if (numbersSeen > 0) {
          if (input[p] == '.' && numbersSeen < 4) {
            ++p;
          } else {
            return false;
          }
        }
        if (!isAsciiDigit(at(p))) return false;
        int piece = -1;
        while (p < n && isAsciiDigit(input[p])) {
          const int digit = input[p] - '0';
          if (piece == -1) {
            piece = digit;
          } else if (piece == 0) {
            return false;
          } else {
            piece = piece * 10 + digit;
          }
          if (piece > 255) return false;
          ++p;
        }
        // Two octets share a piece: 192.168 gives 192 * 256 + 168 = 0xC0A8. The index therefore
        // moves on after the second and fourth octets.
        address[pieceIndex] = static_cast<uint16_t>(address[pieceIndex] * 0x100 + piece);
        ++numbersSeen;
        if (numbersSeen == 2 || numbersSeen == 4) ++pieceIndex;
      }
      if (numbersSeen != 4) return false;
      break;
    }
    if (p < n && input[p] == ':') {
      ++p;
      // A single colon at the end, as in "1:", is refused; "1::" still has its second colon to
      // read here.
      if (p >= n) return false;
    } else if (p < n) {
      return false;
    }
    address[pieceIndex++] = static_cast<uint16_t>(value);
  }
  if (compress != -1) {
    // For "::1" compress is 1 and pieceIndex is 2, so one swap moves the 1 from index 1 to index 7
    // and leaves zeros behind.
    int swaps = pieceIndex - compress;
    pieceIndex = 7;
    while (pieceIndex != 0 && swaps > 0) {
      std::swap(address[pieceIndex], address[compress + swaps - 1]);
      --pieceIndex;
      --swaps;
    }
  } else if (pieceIndex != 8) {
    return false;
  }

  // Serialise: the first longest run of two or more zero pieces becomes "::".
  int bestStart = -1;
  // Starting at 1 with a strict comparison leaves a single zero piece uncompressed and keeps the
  // earlier of two equal runs.
  int bestLength = 1;
  for (int i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > bestLength) {
      bestStart = i;
      bestLength = j - i;
    }
    i = j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  out.assign(1, '[');
  for (int i = 0; i < 8; ++i) {
    if (i == bestStart) {
      // Past the first piece, the piece before has already written one colon, so one more
      // completes the "::".
      out += i == 0 ? "::" : ":";
      i += bestLength - 1;
      continue;
    }
    const uint16_t piece = address[i];
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const int digit = (piece >> shift) & 0xF;
      if (digit || started || shift == 0) {
        out.push_back(kHex[digit]);
        started = true;
      }
    }
    if (i != 7) out.push_back(':');
  }
  out.push_back(']');
  return true;
}

// Percent signs are accepted and kept, so escapes in an opaque host are not decoded. An empty host
// passes and gives an empty string.
bool parseOpaqueHost(std::string_view input, std::string& out) {
  for (char c : input) {
    if (isForbiddenHostCodePoint(c)) return false;
  }
  out.clear();
  appendPercentEncoded(out, input, EncodeSet::C0Control);
  return true;
}

}  // namespace

// On failure the output may already be overwritten, since the domain conversion resizes it before
// checking the input.
bool parseHost(std::string_view input, bool isOpaque, std::string& out) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return false;
    return parseIpv6(input.substr(1, input.size() - 2), out);
  }
  if (isOpaque) return parseOpaqueHost(input, out);
  if (input.empty()) return false;
  bool escaped = false;
  for (char c : input) escaped |= c == '%';
  if (!escaped) {
    if (!domainToAscii(input, out)) return false;
  } else {
    std::string decoded;
    appendPercentDecoded(decoded, input);
    if (!domainToAscii(decoded, out)) return false;
  }
  // "%31.2" decodes to "1.2" and so becomes 1.0.0.2.
  if (endsInANumber(out)) return parseIpv4(std::string_view(out), out);
  return true;
}

}  // namespace halvex::url
