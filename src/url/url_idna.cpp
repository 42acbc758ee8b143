// Domain to ASCII: UTS #46 ToASCII, non-transitional, with the bidi and joiner rules on and the hyphen,
// STD3 and DNS length rules off, through ICU's UTS #46 implementation as in the web view's engine. ASCII
// domains without an "xn--" label, which are nearly all of them, are only lower-cased: under UTS #46 with
// the STD3 rules off every ASCII code point is valid or maps to its lower case. A domain with an "xn--"
// label goes through ICU even when it is ASCII, so that the label must decode to a valid one ("xn--" alone,
// "xn--pokxncvks" and "xn--ab-" fail). The bidi rule holds for every label of a domain that has a
// right-to-left label, the first included: "1.\u05D0" fails, as it does in the engine.
#include <unicode/uidna.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "url/url_encode.h"
#include "url/url_host.h"

namespace halvex::url {
namespace {

// The forbidden host code points, plus the C0 controls, "%" and DEL.
bool isForbiddenDomainCodePoint(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return isForbiddenHostCodePoint(c) || byte <= 0x1F || byte == 0x7F || c == '%';
}

bool allowedDomain(std::string_view domain) {
  for (char c : domain) {
    if (isForbiddenDomainCodePoint(c)) return false;
  }
  return true;
}

struct UidnaClose {
  void operator()(UIDNA* idna) const { uidna_close(idna); }
};

// ICU applies every UTS #46 rule and reports each breach as an error bit. These are the rules the URL
// standard turns off: CheckHyphens (hyphens at either end of a label, "--" in the third and fourth
// places) and VerifyDnsLength (empty labels, labels over 63 and names over 253 octets).
constexpr std::uint32_t kIgnoredErrors = UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN |
                                         UIDNA_ERROR_HYPHEN_3_4 | UIDNA_ERROR_EMPTY_LABEL |
                                         UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG;

// Made once: the object is immutable and safe to use from any number of threads at once. Null when ICU
// cannot build it (its data missing), and then every non-ASCII domain fails.
const UIDNA* uts46() {
  static const std::unique_ptr<UIDNA, UidnaClose> instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* idna = uidna_openUTS46(UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE |
                                      UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ,
                                  &status);
    if (U_FAILURE(status)) {
      uidna_close(idna);
      idna = nullptr;
    }
    return std::unique_ptr<UIDNA, UidnaClose>(idna);
  }();
  return instance.get();
}

// One conversion in either direction, growing the output when ICU asks for more room. Returns the error
// bits ICU reported, or nothing when the conversion itself could not run.
using Convert = int32_t (*)(const UIDNA*, const char*, int32_t, char*, int32_t, UIDNAInfo*, UErrorCode*);
std::optional<std::uint32_t> convert(Convert function, std::string_view input, std::string& out) {
  const UIDNA* idna = uts46();
  if (idna == nullptr || input.size() > INT32_MAX) return std::nullopt;
  out.resize(input.size() + 16);
  for (;;) {
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = function(idna, input.data(), static_cast<int32_t>(input.size()), out.data(),
                                    static_cast<int32_t>(out.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR && length > static_cast<int32_t>(out.size())) {
      out.resize(static_cast<size_t>(length));
      continue;
    }
    if (U_FAILURE(status)) return std::nullopt;
    out.resize(static_cast<size_t>(length));
    return info.errors;
  }
}

// Without CheckHyphens UTS #46 still refuses a label that begins with "xn--" after decoding, a rule this
// ICU version reports only as a hyphen error: look at the decoded labels themselves.
bool hasDecodedAceLabel(std::string_view ascii) {
  std::string unicode;
  if (!convert(uidna_nameToUnicodeUTF8, ascii, unicode)) return true;
  std::string_view rest = unicode;
  for (;;) {
    const size_t dot = rest.find('.');
    if (rest.substr(0, dot).starts_with("xn--")) return true;
    if (dot == std::string_view::npos) return false;
    rest.remove_prefix(dot + 1);
  }
}

bool idnaToAscii(std::string_view domain, std::string& out) {
  auto errors = convert(uidna_nameToASCII_UTF8, domain, out);
  if (!errors || (*errors & ~kIgnoredErrors) != 0) return false;
  return (*errors & UIDNA_ERROR_HYPHEN_3_4) == 0 || !hasDecodedAceLabel(out);
}

bool viaIdna(std::string_view domain, std::string& out) {
  return idnaToAscii(domain, out) && !out.empty() && allowedDomain(out);
}

// Whether a label of the lower-cased ASCII `domain` begins with "xn--".
bool hasAceLabel(std::string_view domain) {
  for (;;) {
    if (domain.starts_with("xn--")) return true;
    const size_t dot = domain.find('.');
    if (dot == std::string_view::npos) return false;
    domain.remove_prefix(dot + 1);
  }
}

}  // namespace

bool domainToAscii(std::string_view domain, std::string& out) {
  // The ASCII path lower-cases as it copies; the forbidden code point check on the input is the check
  // on the output, since the two differ only in letter case.
  out.resize(domain.size());
  for (size_t i = 0; i < domain.size(); ++i) {
    const char c = domain[i];
    if (static_cast<unsigned char>(c) >= 0x80) return viaIdna(domain, out);
    if (isForbiddenDomainCodePoint(c)) return false;
    out[i] = toAsciiLower(c);
  }
  if (hasAceLabel(out)) return viaIdna(domain, out);
  return !out.empty();
}

}  // namespace halvex::url
