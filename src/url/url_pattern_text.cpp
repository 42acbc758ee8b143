#include "url/url_pattern_text.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace halvex::url::pattern_internal {

std::u32string decodeUtf8(std::string_view input) {
  std::u32string out;
  out.reserve(input.size());
  size_t i = 0;
  while (i < input.size()) {
    const auto lead = static_cast<unsigned char>(input[i]);
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    size_t length = 0;
    char32_t c = 0;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, c = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, c = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, c = lead & 0x07, minimum = 0x10000;
    }
    size_t used = 1;
    while (length != 0 && used < length && i + used < input.size()) {
      const auto next = static_cast<unsigned char>(input[i + used]);
      if ((next & 0xC0) != 0x80) break;
      c = (c << 6) | (next & 0x3F);
      ++used;
    }
    if (length == 0 || used != length || c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      out.push_back(0xFFFD);
      i += used;  // one replacement per maximal ill-formed prefix
      continue;
    }
    out.push_back(c);
    i += length;
  }
  return out;
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string encodeUtf8(std::u32string_view input) {
  std::string out;
  out.reserve(input.size());
  for (char32_t c : input) appendUtf8(out, c);
  return out;
}

namespace {

// PCRE2 carries the Unicode property tables, so the identifier classes come from there rather than from
// a second copy of the Unicode database. Compiled once; pcre2_code is read-only and shareable.
class IdentifierClasses {
 public:
  IdentifierClasses()
      : start_(compile(R"(^[\p{ID_Start}$_]\z)")),
        continue_(compile(R"(^[\p{ID_Continue}$\x{200C}\x{200D}]\z)")) {}
  ~IdentifierClasses() {
    pcre2_code_free(start_);
    pcre2_code_free(continue_);
  }
  IdentifierClasses(const IdentifierClasses&) = delete;
  IdentifierClasses& operator=(const IdentifierClasses&) = delete;

  bool matches(char32_t c, bool first) const {
    pcre2_code* code = first ? start_ : continue_;
    if (code == nullptr) return false;
    std::string text;
    appendUtf8(text, c);
    pcre2_match_data* data = pcre2_match_data_create(1, nullptr);
    const int rc =
        pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, data, nullptr);
    pcre2_match_data_free(data);
    return rc > 0;
  }

 private:
  static pcre2_code* compile(const char* pattern) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    return pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, PCRE2_UTF, &error,
                         &offset, nullptr);
  }

  pcre2_code* start_;
  pcre2_code* continue_;
};

}  // namespace

bool isValidNameCodePoint(char32_t c, bool first) {
  if (c < 0x80) {
    if (isAsciiAlpha(c) || c == U'$' || c == U'_') return true;
    return !first && isAsciiDigit(c);
  }
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
  static const IdentifierClasses classes;
  return classes.matches(c, first);
}

}  // namespace halvex::url::pattern_internal
