/*
 * Parses, orders and prints semantic versions. parseVersion runs a Parser once over the text: a
 * cursor moves left to right through the three numbers, then the pre-release, then the build
 * metadata, and the first fault ends the parse with an error. Comparison goes through the same
 * parts in the same order and stops at the first difference, and toString writes them back with
 * their lead characters.
 */
#include "base/semver.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "base/try.h"

namespace halvex::base {
namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isIdentifierChar(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}
// True for an empty string as well; the parser refuses empty identifiers before it asks.
bool isNumeric(std::string_view s) {
  return std::all_of(s.begin(), s.end(), isDigit);
}

// Quotes one input character for an error text; control and non-ASCII bytes are shown as \xNN.
std::string describe(char c) {
  // Without the cast a byte such as 0xe9 could be a negative char, fail the range test for the
  // wrong reason and print sign-extended. The escaped form takes 6 characters and a terminator,
  // which fits the buffer.
  auto byte = static_cast<unsigned char>(c);
  if (byte >= 0x20 && byte < 0x7f) return std::string("'") + c + "'";
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "'\\x%02x'", byte);
  return buffer;
}

// Good for one parse, since pos_ is never rewound. It holds only a view, so the text must outlive
// it.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  Result<Version> parse() {
    if (text_.empty()) return fail("empty string, expected a semantic version");
    Version version;
    auto major = TRY(number("major", '.'));
    auto minor = TRY(number("minor", '.'));
    // No separator is demanded after the patch number: the end, '-' or '+' may follow, and the
    // code below sorts that out.
    auto patch = TRY(number("patch", 0));
    version.major = major;
    version.minor = minor;
    version.patch = patch;
    // Pre-release has to be tried before build metadata. After a '+', a '-' is an ordinary
    // identifier character, so "1.0.0+a-b" has the single build identifier "a-b" and no
    // pre-release.
    if (peek('-')) {
      ++pos_;
      auto ids = TRY(identifiers("pre-release", /*numericMayHaveLeadingZero=*/false));
      version.prerelease = std::move(ids);
    }
    if (peek('+')) {
      ++pos_;
      auto ids = TRY(identifiers("build metadata", /*numericMayHaveLeadingZero=*/true));
      version.build = std::move(ids);
    }
    if (pos_ < text_.size()) return fail("unexpected character " + describe(text_[pos_]) + " after " + last_);
    return version;
  }

 private:
  bool peek(char c) const { return pos_ < text_.size() && text_[pos_] == c; }

  // Reads one core number and, when `separator` is set, the separator that must follow it.
  Result<std::uint64_t> number(const char* name, char separator) {
    std::string what = std::string(name) + " version number";
    std::size_t start = pos_;
    while (pos_ < text_.size() && isDigit(text_[pos_])) ++pos_;
    std::string_view digits = text_.substr(start, pos_ - start);
    if (digits.empty()) {
      if (pos_ == text_.size()) return fail("unexpected end of input while parsing " + what);
      return fail("unexpected character " + describe(text_[pos_]) + " while parsing " + what);
    }
    if (digits.size() > 1 && digits[0] == '0') return fail("invalid leading zero in " + what);
    std::uint64_t value = 0;
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    for (char c : digits) {
      auto digit = static_cast<std::uint64_t>(c - '0');
      // Tests before multiplying, so the sum cannot wrap. With value 1844674407370955161 a next
      // digit 5 gives exactly the maximum and passes; for 6 the limit drops to 1844674407370955160
      // and the number is refused.
      if (value > (kMax - digit) / 10) return fail("value of " + what + " exceeds " + std::to_string(kMax));
      value = value * 10 + digit;
    }
    last_ = what;
    if (separator != 0) {
      if (pos_ == text_.size()) return fail("unexpected end of input while parsing " + what);
      if (text_[pos_] != separator)
        return fail("unexpected character " + describe(text_[pos_]) + " after " + what);
      ++pos_;
    }
    return value;
  }

  // Expects the cursor just past the '-' or '+', and on success returns at least one identifier,
  // none of them empty.
  Result<std::vector<std::string>> identifiers(const char* name, bool numericMayHaveLeadingZero) {
    std::string what = std::string(name) + " identifier";
    std::vector<std::string> out;
    while (true) {
      std::size_t start = pos_;
      while (pos_ < text_.size() && isIdentifierChar(text_[pos_])) ++pos_;
      std::string_view id = text_.substr(start, pos_ - start);
      if (id.empty()) {
        // "1.0.0-" and "1.0.0-a..b" are reported as an empty segment, while "1.0.0-$" names the
        // character that stopped the scan.
        if (pos_ < text_.size() && text_[pos_] != '.' && text_[pos_] != '+')
          return fail("unexpected character " + describe(text_[pos_]) + " while parsing " + what);
        return fail("empty identifier segment in " + what);
      }
      // Refuses "01" but accepts "0" and "0a": the rule is only for identifiers made entirely of
      // digits.
      if (!numericMayHaveLeadingZero && id.size() > 1 && id[0] == '0' && isNumeric(id))
        return fail("invalid leading zero in " + what);
      out.emplace_back(id);
      if (!peek('.')) break;
      ++pos_;
    }
    last_ = what;
    return out;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::string last_;  // what was read last, for "unexpected character ... after ..."
};

// Numeric identifiers rank below alphanumeric ones and compare by value, of any length. Build identifiers may
// carry leading zeros ("001" and "1" have the same value); the longer text then ranks higher so that the
// order stays consistent with equality. Pre-release numbers have no leading zeros, so the tie-break never
// fires there.
std::strong_ordering compareIdentifier(std::string_view a, std::string_view b) {
  bool aNumeric = isNumeric(a);
  bool bNumeric = isNumeric(b);
  if (aNumeric && bNumeric) {
    // An identifier of zeros alone has no other character to find; the min turns npos into the
    // size, so substr yields an empty view instead of throwing.
    std::string_view av = a.substr(std::min(a.find_first_not_of('0'), a.size()));
    std::string_view bv = b.substr(std::min(b.find_first_not_of('0'), b.size()));
    // Without leading zeros more digits mean a larger number, so "10" beats "9"; at equal length
    // byte order is numeric order. Nothing is converted to an integer, so no length can overflow.
    if (auto c = av.size() <=> bv.size(); std::is_neq(c)) return c;
    if (auto c = av.compare(bv) <=> 0; std::is_neq(c)) return c;
    return a.size() <=> b.size();
  }
  if (aNumeric) return std::strong_ordering::less;
  if (bNumeric) return std::strong_ordering::greater;
  return a.compare(b) <=> 0;  // byte order
}

std::strong_ordering compareIdentifiers(const std::vector<std::string>& a,
                                        const std::vector<std::string>& b) {
  std::size_t shared = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < shared; ++i) {
    if (auto c = compareIdentifier(a[i], b[i]); std::is_neq(c)) return c;
  }
  // When the shared identifiers are equal the longer list ranks higher: "alpha" comes before
  // "alpha.1".
  return a.size() <=> b.size();
}

void appendJoined(std::string& out, char lead, const std::vector<std::string>& ids) {
  if (ids.empty()) return;
  out += lead;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) out += '.';
    out += ids[i];
  }
}

}  // namespace

std::strong_ordering operator<=>(const Version& a, const Version& b) {
  if (auto c = a.major <=> b.major; std::is_neq(c)) return c;
  if (auto c = a.minor <=> b.minor; std::is_neq(c)) return c;
  if (auto c = a.patch <=> b.patch; std::is_neq(c)) return c;
  // A release ranks above any of its pre-releases.
  if (a.prerelease.empty() != b.prerelease.empty())
    return a.prerelease.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  // Here both lists are empty or neither is. The test above is needed because an empty list would
  // otherwise rank lowest, putting a release below its pre-releases.
  if (auto c = compareIdentifiers(a.prerelease, b.prerelease); std::is_neq(c)) return c;
  // An absent build gets no such exception: "1.0.0" ranks below "1.0.0+b7".
  return compareIdentifiers(a.build, b.build);
}

std::string Version::toString() const {
  std::string out = std::to_string(major) + '.' + std::to_string(minor) + '.' + std::to_string(patch);
  appendJoined(out, '-', prerelease);
  appendJoined(out, '+', build);
  return out;
}

Result<Version> parseVersion(std::string_view text) {
  return Parser(text).parse();
}

}  // namespace halvex::base
