// The ECMAScript-to-PCRE2 translator behind url_pattern_regexp.h: a recursive-descent reader of the
// "v"-flag grammar that writes the PCRE2 equivalent as it goes. Internal to the URL pattern code;
// one instance translates one expression on one thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/result.h"
#include "url/url_pattern_regexp.h"

namespace halvex::url::pattern_internal {

// ECMAScript's \s: ASCII white space, line terminators and the Unicode space separators plus U+FEFF.
// PCRE2's own \s (without UCP) is ASCII only.
inline constexpr std::string_view kWhiteSpace =
    R"(\x{9}-\x{d}\x{20}\x{a0}\x{1680}\x{2000}-\x{200a}\x{2028}\x{2029}\x{202f}\x{205f}\x{3000}\x{feff})";
// ECMAScript's "." stops at the four line terminators.
inline constexpr std::string_view kDot = R"([^\x{a}\x{d}\x{2028}\x{2029}])";
inline constexpr std::string_view kAnyCodePoint = R"([\x{0}-\x{10ffff}])";
// Bounds the recursion (groups and classes), so hostile nesting fails instead of exhausting the stack.
inline constexpr int kMaxNesting = 128;

// A code point as PCRE2 source: ASCII letters, digits and "_" as themselves, anything else as \x{..}.
std::string regexpLiteral(char32_t c);

inline bool isSyntaxCharacter(char32_t c) {
  return std::u32string_view(U"^$\\.*+?()[]{}|").find(c) != std::u32string_view::npos;
}
inline bool isClassSetReservedPunctuator(char32_t c) {
  return std::u32string_view(U"&-!#%,:;<=>@`~").find(c) != std::u32string_view::npos;
}

// One operand of a character class: `fragment` is text that fits inside a PCRE2 "[...]" (empty when the
// operand cannot be written that way) and `matcher` a standalone expression matching the same.
struct ClassOperand {
  std::optional<char32_t> single;  // a lone character, which may start a range
  std::string fragment;
  std::string matcher;
  bool hasStrings = false;
};

class Translator {
 public:
  Translator(std::u32string_view source, bool standalone) : s_(source), standalone_(standalone) {}

  Result<TranslatedRegexp> translate();
  Result<void> check(bool repeated);

 private:
  // ---- input helpers
  bool atEnd() const { return pos_ >= s_.size(); }
  char32_t peek(size_t ahead = 0) const { return pos_ + ahead < s_.size() ? s_[pos_ + ahead] : 0; }
  bool lookingAt(std::u32string_view text) const { return s_.substr(pos_, text.size()) == text; }
  void setError(std::string message);
  bool failed() const { return !error_.empty(); }

  // Capture groups are numbered by their "(" in source order; backreferences may point forward, so count
  // and name them before translating.
  void prescanGroups();

  // ---- Disjunction / Alternative / Term
  void disjunction(bool& unbounded);
  void alternative(bool& unbounded);
  void term(bool& unbounded);
  void noQuantifierAllowed();

  // Reads an optional quantifier; returns whether there was one.
  bool quantifier(bool& unbounded, bool& mayRepeatZeroTimes);

  // Returns the number of the capture group it opened, or 0.
  size_t group(bool& unbounded);
  static bool validGroupName(std::u32string_view name);

  // ---- escapes outside classes
  void atomEscape();

  // \d \D \w \W \s \S \p{..} \P{..}; `pos_` is on the letter. Returns false (without consuming) otherwise.
  bool classEscape(ClassOperand& operand);
  bool property(ClassOperand& operand);

  // A CharacterEscape (pos_ on the char after "\"). In a class, also "\b" and the reserved punctuators.
  std::optional<char32_t> characterEscape(bool inClass);
  static char32_t hexValue(std::u32string_view digits);
  std::optional<char32_t> unicodeEscape();

  // Subjects are UTF-8, which has no lone surrogates, so such an escape can never match; PCRE2 would
  // refuse it anyway.
  std::optional<char32_t> checkScalar(char32_t c);

  // ---- character classes ("v" mode: nested classes, "&&" intersection, "--" subtraction, \q{...})
  void characterClass(std::string& expression);
  void classOperand(ClassOperand& operand);
  static void setSingle(ClassOperand& operand, char32_t c);

  // \q{abc|d}: strings, longest first as ECMAScript tries them.
  void stringDisjunction(ClassOperand& operand);
  std::u32string_view s_;
  bool standalone_;
  size_t pos_ = 0;
  int nesting_ = 0;
  bool hazard_ = false;
  bool lastWasRange_ = false;
  std::string lastClassFragment_;
  std::vector<std::string> groupNames_;
  std::unordered_map<std::string, size_t> namedGroups_;  // name -> group number
  std::vector<bool> optionalGroups_;
  size_t capturesOpened_ = 0;
  std::string out_;
  std::string error_;
};

}  // namespace halvex::url::pattern_internal
