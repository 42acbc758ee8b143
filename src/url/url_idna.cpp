// Domain to ASCII. Plain ASCII domains, which are nearly all of them, are handled here without libidn2:
// under UTS #46 with the STD3 rules off, every ASCII code point is valid or maps to its lower case, so
// the whole transformation is lower-casing. ASCII "xn--" labels are kept as given, not decoded and
// re-validated, which is what the web-platform-tests expect ("https://xn--/" parses). Non-ASCII
// domains go through libidn2.
//
// Where libidn2 is stricter than the URL standard's domain to ASCII, non-ASCII domains fail here that
// browsers accept: libidn2 always applies the hyphen rules (no "-" at either end of a label, no "--" in
// the third and fourth places), the DNS length limits (63 bytes a label, 255 a name) and its own
// Unicode version's table of assigned code points.
#include <idn2.h>

#include <algorithm>
#include <memory>

#include "url/url_encode.h"
#include "url/url_host.h"

namespace halvex::url {
namespace {

struct Idn2Free {
  void operator()(char* p) const { idn2_free(p); }
};
using Idn2String = std::unique_ptr<char, Idn2Free>;

// The forbidden host code points, plus the C0 controls, "%" and DEL.
bool isForbiddenDomainCodePoint(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return isForbiddenHostCodePoint(c) || byte <= 0x1F || byte == 0x7F || c == '%';
}

// The deviation characters: the only code points transitional and non-transitional processing treat
// differently (ß, final sigma, ZWNJ, ZWJ), as UTF-8.
bool hasDeviationCharacter(std::string_view domain) {
  constexpr std::string_view kDeviations[] = {"\xC3\x9F", "\xCF\x82", "\xE2\x80\x8C", "\xE2\x80\x8D"};
  return std::ranges::any_of(kDeviations, [domain](std::string_view deviation) {
    return domain.find(deviation) != std::string_view::npos;
  });
}

// Whether the domain may hold right-to-left text: any code point of the Hebrew, Arabic, Syriac, Thaana,
// N'Ko and related blocks, their presentation forms, or the right-to-left supplementary blocks. An
// over-approximation is fine: it only decides when the bidi rules must be checked.
bool mayHoldRightToLeft(std::string_view utf8) {
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto b0 = static_cast<unsigned char>(utf8[i]);
    if (b0 >= 0xD6 && b0 <= 0xDF) return true;  // U+0580..U+07FF
    if (b0 == 0xE0 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) <= 0xA3) {
      return true;  // U+0800..U+08FF
    }
    if (b0 == 0xEF && i + 1 < utf8.size()) {
      const auto b1 = static_cast<unsigned char>(utf8[i + 1]);
      if (b1 >= 0xAC && b1 <= 0xBB) return true;  // U+FB00..U+FEFF
    }
    if (b0 == 0xF0 && i + 1 < utf8.size()) {
      const auto b1 = static_cast<unsigned char>(utf8[i + 1]);
      if (b1 == 0x90 && i + 2 < utf8.size() && static_cast<unsigned char>(utf8[i + 2]) >= 0xA0) {
        return true;  // U+10800..U+10FFF
      }
      if (b1 == 0x9E && i + 2 < utf8.size() && static_cast<unsigned char>(utf8[i + 2]) >= 0xA0) {
        return true;  // U+1E800..U+1EFFF
      }
    }
  }
  return false;
}

int toAscii(const std::string& input, int flags, std::string& out) {
  char* raw = nullptr;
  const int rc = idn2_to_ascii_8z(input.c_str(), &raw, flags);
  Idn2String result(raw);
  if (rc != IDN2_OK) return rc;
  if (!result) return IDN2_MALLOC;
  out.assign(result.get());
  return IDN2_OK;
}

bool idnaToAscii(std::string_view domain, std::string& out) {
  // libidn2 reads a C string; an embedded NUL would be cut off, and is forbidden anyway.
  if (domain.find('\0') != std::string_view::npos) return false;
  const std::string input(domain);
  const int rc = toAscii(input, IDN2_NONTRANSITIONAL, out);
  if (rc == IDN2_OK) return true;
  // libidn2's non-transitional mode also applies the IDNA2008 code point table, which refuses symbols
  // UTS #46 allows (a snowman, say). Its transitional mode validates by UTS #46 alone and maps like
  // the non-transitional one unless a deviation character is present; it skips the bidi rules,
  // though, so it is only used when the domain has no right-to-left text for those rules to refuse.
  if (rc != IDN2_DISALLOWED || hasDeviationCharacter(domain) || mayHoldRightToLeft(domain)) return false;
  return toAscii(input, IDN2_TRANSITIONAL, out) == IDN2_OK;
}

bool allowedDomain(std::string_view domain) {
  return std::ranges::none_of(domain, isForbiddenDomainCodePoint);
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
