// Domain to ASCII. Plain ASCII domains, which are nearly all of them, are handled here without libidn2:
// under UTS #46 with the STD3 rules off, every ASCII code point is valid or maps to its lower case, so
// the whole transformation is lower-casing. ASCII "xn--" labels are kept as given, not decoded and
// re-validated, which is what the web-platform-tests expect ("https://xn--/" parses). Non-ASCII
// domains go through libidn2.
#include <idn2.h>

#include <memory>

#include "url/url_encode.h"
#include "url/url_host.h"

namespace halvex::url {
namespace {

struct Idn2Free {
  void operator()(char* p) const { idn2_free(p); }
};
using Idn2String = std::unique_ptr<char, Idn2Free>;

bool isForbiddenDomainCodePoint(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte <= 0x20 || byte == 0x7F) return true;
  switch (c) {
    case '#':
    case '%':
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

// The deviation characters: the only code points transitional and non-transitional processing treat
// differently (ß, final sigma, ZWNJ, ZWJ), as UTF-8.
bool hasDeviationCharacter(std::string_view domain) {
  for (std::string_view deviation : {"\xC3\x9F", "\xCF\x82", "\xE2\x80\x8C", "\xE2\x80\x8D"}) {
    if (domain.find(deviation) != std::string_view::npos) return true;
  }
  return false;
}

bool idnaToAscii(std::string_view domain, std::string& out) {
  // libidn2 reads a C string; an embedded NUL would be cut off, and is forbidden anyway.
  if (domain.find('\0') != std::string_view::npos) return false;
  const std::string input(domain);
  char* raw = nullptr;
  // libidn2's non-transitional mode also applies the IDNA2008 code point table, which refuses symbols
  // that UTS #46 allows (a snowman, say). Without deviation characters both modes map identically, so
  // the transitional mode, which validates by UTS #46 alone, gives the non-transitional answer.
  const int flags = hasDeviationCharacter(domain) ? IDN2_NONTRANSITIONAL : IDN2_TRANSITIONAL;
  const int rc = idn2_to_ascii_8z(input.c_str(), &raw, flags);
  Idn2String result(raw);
  if (rc != IDN2_OK || !result) return false;
  out.assign(result.get());
  return true;
}

bool allowedDomain(std::string_view domain) {
  for (char c : domain) {
    if (isForbiddenDomainCodePoint(c)) return false;
  }
  return true;
}

}  // namespace

bool domainToAscii(std::string_view domain, std::string& out) {
  // The ASCII path lower-cases as it copies; the forbidden code point check on the input is the check
  // on the output, since the two differ only in letter case.
  out.resize(domain.size());
  for (size_t i = 0; i < domain.size(); ++i) {
    const char c = domain[i];
    if (static_cast<unsigned char>(c) >= 0x80)
      return idnaToAscii(domain, out) && !out.empty() && allowedDomain(out);
    if (isForbiddenDomainCodePoint(c)) return false;
    out[i] = toAsciiLower(c);
  }
  return !out.empty();
}

}  // namespace halvex::url
