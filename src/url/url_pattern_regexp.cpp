#include "url/url_pattern_regexp.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <unordered_map>
#include <vector>

#include "url/url_pattern_text.h"

namespace halvex::url::pattern_internal {
namespace {

// ECMAScript's \s: ASCII white space, line terminators and the Unicode space separators plus U+FEFF.
// PCRE2's own \s (without UCP) is ASCII only.
constexpr std::string_view kWhiteSpace =
    R"(\x{9}-\x{d}\x{20}\x{a0}\x{1680}\x{2000}-\x{200a}\x{2028}\x{2029}\x{202f}\x{205f}\x{3000}\x{feff})";
// ECMAScript's "." stops at the four line terminators.
constexpr std::string_view kDot = R"([^\x{a}\x{d}\x{2028}\x{2029}])";
constexpr std::string_view kAnyCodePoint = R"([\x{0}-\x{10ffff}])";
constexpr int kMaxNesting = 128;

std::string literal(char32_t c) {
  if (c < 0x80 && (isAsciiAlpha(c) || isAsciiDigit(c) || c == U'_'))
    return std::string(1, static_cast<char>(c));
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "\\x{%x}", static_cast<unsigned>(c));
  return buffer;
}

bool isSyntaxCharacter(char32_t c) {
  return std::u32string_view(U"^$\\.*+?()[]{}|").find(c) != std::u32string_view::npos;
}
bool isClassSetSyntaxCharacter(char32_t c) {
  return std::u32string_view(U"()[]{}/-\\|").find(c) != std::u32string_view::npos;
}
bool isClassSetReservedPunctuator(char32_t c) {
  return std::u32string_view(U"&-!#%,:;<=>@`~").find(c) != std::u32string_view::npos;
}
bool isDoublePunctuatorChar(char32_t c) {
  return std::u32string_view(U"&!#$%*+,.:;<=>?@^`~").find(c) != std::u32string_view::npos;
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

  Result<TranslatedRegexp> translate() {
    prescanGroups();
    optionalGroups_.assign(groupNames_.size(), false);
    if (error_.empty()) {
      bool unbounded = false;
      disjunction(unbounded);
      if (error_.empty() && pos_ < s_.size()) setError("unbalanced \")\"");
    }
    if (!error_.empty()) return fail("invalid regular expression: " + error_);
    return TranslatedRegexp{std::move(out_), groupNames_.size(), std::move(optionalGroups_)};
  }

  Result<void> check(bool repeated) {
    prescanGroups();
    optionalGroups_.assign(groupNames_.size(), false);
    bool unbounded = false;
    if (error_.empty()) {
      disjunction(unbounded);
      if (error_.empty() && pos_ < s_.size()) setError("unbalanced \")\"");
    }
    if (!error_.empty()) return fail("invalid regular expression \"" + encodeUtf8(s_) + "\": " + error_);
    if (hazard_ || (repeated && unbounded)) {
      return fail("regular expression \"" + encodeUtf8(s_) +
                  "\" nests unbounded repetition, which can take exponential time to match");
    }
    return {};
  }

 private:
  // ---- input helpers
  bool atEnd() const { return pos_ >= s_.size(); }
  char32_t peek(size_t ahead = 0) const { return pos_ + ahead < s_.size() ? s_[pos_ + ahead] : 0; }
  bool lookingAt(std::u32string_view text) const { return s_.substr(pos_, text.size()) == text; }
  void setError(std::string message) {
    if (error_.empty()) error_ = std::move(message);
  }
  bool failed() const { return !error_.empty(); }

  // Capture groups are numbered by their "(" in source order; backreferences may point forward, so count
  // and name them before translating.
  void prescanGroups() {
    int classDepth = 0;
    for (size_t i = 0; i < s_.size(); ++i) {
      const char32_t c = s_[i];
      if (c == U'\\') {
        ++i;
      } else if (c == U'[') {
        ++classDepth;
      } else if (c == U']' && classDepth > 0) {
        --classDepth;
      } else if (c == U'(' && classDepth == 0) {
        if (i + 1 < s_.size() && s_[i + 1] == U'?') {
          if (i + 2 < s_.size() && s_[i + 2] == U'<' && i + 3 < s_.size() && s_[i + 3] != U'=' &&
              s_[i + 3] != U'!') {
            const size_t end = s_.find(U'>', i + 3);
            if (end == std::u32string_view::npos) return setError("unterminated group name");
            std::string name = encodeUtf8(s_.substr(i + 3, end - i - 3));
            if (!namedGroups_.emplace(name, groupNames_.size() + 1).second) {
              return setError("duplicate group name \"" + name + "\"");
            }
            groupNames_.push_back(std::move(name));
          }
        } else {
          groupNames_.emplace_back();
        }
      }
    }
  }

  // ---- Disjunction / Alternative / Term
  void disjunction(bool& unbounded) {
    if (++nesting_ > kMaxNesting) return setError("groups nested too deeply");
    alternative(unbounded);
    while (!failed() && peek() == U'|' && !atEnd()) {
      ++pos_;
      out_ += '|';
      alternative(unbounded);
    }
    --nesting_;
  }

  void alternative(bool& unbounded) {
    while (!failed() && !atEnd() && peek() != U'|' && peek() != U')') term(unbounded);
  }

  void term(bool& unbounded) {
    const char32_t c = peek();
    bool atomUnbounded = false;
    size_t capture = 0;
    if (c == U'^' || c == U'$') {
      ++pos_;
      out_ += c == U'^' ? "^" : "\\z";
      return noQuantifierAllowed();
    }
    if (c == U'\\' && (peek(1) == U'b' || peek(1) == U'B')) {
      out_ += peek(1) == U'b' ? "\\b" : "\\B";
      pos_ += 2;
      return noQuantifierAllowed();
    }
    if (c == U'(' && peek(1) == U'?' &&
        (peek(2) == U'=' || peek(2) == U'!' || (peek(2) == U'<' && (peek(3) == U'=' || peek(3) == U'!')))) {
      const size_t openLength = peek(2) == U'<' ? 4 : 3;
      out_ += encodeUtf8(s_.substr(pos_, openLength));
      pos_ += openLength;
      disjunction(atomUnbounded);
      if (failed()) return;
      if (peek() != U')' || atEnd()) return setError("unterminated lookaround group");
      ++pos_;
      out_ += ')';
      unbounded = unbounded || atomUnbounded;
      return noQuantifierAllowed();
    }
    switch (c) {
      case U'(':
        capture = group(atomUnbounded);
        break;
      case U'.':
        ++pos_;
        out_ += kDot;
        break;
      case U'[': {
        std::string expression;
        characterClass(expression);
        out_ += expression;
        break;
      }
      case U'\\':
        atomEscape();
        break;
      case U'*':
      case U'+':
      case U'?':
      case U'{':
        return setError("nothing to repeat");
      case U'}':
      case U']':
        return setError(std::string("lone \"") + static_cast<char>(c) + "\"");
      default:
        ++pos_;
        out_ += literal(c);
        break;
    }
    if (failed()) return;
    bool quantifierUnbounded = false;
    bool mayRepeatZeroTimes = false;
    if (quantifier(quantifierUnbounded, mayRepeatZeroTimes) && quantifierUnbounded && atomUnbounded)
      hazard_ = true;
    if (capture > 0 && capture <= optionalGroups_.size() && mayRepeatZeroTimes)
      optionalGroups_[capture - 1] = true;
    unbounded = unbounded || atomUnbounded || quantifierUnbounded;
  }

  void noQuantifierAllowed() {
    const char32_t c = peek();
    if (!atEnd() && (c == U'*' || c == U'+' || c == U'?' || c == U'{')) setError("nothing to repeat");
  }

  // Reads an optional quantifier; returns whether there was one.
  bool quantifier(bool& unbounded, bool& mayRepeatZeroTimes) {
    if (atEnd()) return false;
    const char32_t c = peek();
    mayRepeatZeroTimes = c == U'*' || c == U'?';
    if (c == U'*' || c == U'+') {
      unbounded = true;
      out_ += static_cast<char>(c);
      ++pos_;
    } else if (c == U'?') {
      out_ += '?';
      ++pos_;
    } else if (c == U'{') {
      size_t p = pos_ + 1;
      auto number = [&](std::string& digits) {
        while (p < s_.size() && isAsciiDigit(s_[p])) digits.push_back(static_cast<char>(s_[p++]));
        return !digits.empty();
      };
      std::string low;
      std::string high;
      bool comma = false;
      if (!number(low)) return setError("incomplete quantifier"), false;
      if (p < s_.size() && s_[p] == U',') {
        comma = true;
        ++p;
        number(high);
      }
      if (p >= s_.size() || s_[p] != U'}') return setError("incomplete quantifier"), false;
      if (low.size() > 9 || high.size() > 9) return setError("quantifier too large"), false;
      if (!high.empty() && std::stoul(high) < std::stoul(low))
        return setError("numbers out of order in quantifier"), false;
      unbounded = comma && high.empty();
      mayRepeatZeroTimes = std::stoul(low) == 0;
      out_ += "{" + low + (comma ? "," : "") + high + "}";
      pos_ = p + 1;
    } else {
      return false;
    }
    if (peek() == U'?' && !atEnd()) {
      out_ += '?';
      ++pos_;
    }
    return true;
  }

  // Returns the number of the capture group it opened, or 0.
  size_t group(bool& unbounded) {
    ++pos_;  // "("
    size_t capture = 0;
    if (peek() == U'?') {
      if (peek(1) == U':') {
        out_ += "(?:";
        pos_ += 2;
      } else if (peek(1) == U'<') {
        const size_t end = s_.find(U'>', pos_ + 2);
        if (end == std::u32string_view::npos) return setError("unterminated group name"), 0;
        const std::u32string_view name = s_.substr(pos_ + 2, end - pos_ - 2);
        if (!validGroupName(name)) return setError("invalid group name \"" + encodeUtf8(name) + "\""), 0;
        out_ += "(";
        capture = ++capturesOpened_;
        pos_ = end + 1;
      } else {
        return setError("invalid group \"(?" + encodeUtf8(s_.substr(pos_ + 1, 1)) + "\""), 0;
      }
    } else {
      out_ += "(";
      capture = ++capturesOpened_;
    }
    disjunction(unbounded);
    if (failed()) return 0;
    if (atEnd() || peek() != U')') return setError("unterminated group"), 0;
    ++pos_;
    out_ += ')';
    return capture;
  }

  static bool validGroupName(std::u32string_view name) {
    if (name.empty()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
      if (!isValidNameCodePoint(name[i], i == 0)) return false;
    }
    return true;
  }

  // ---- escapes outside classes
  void atomEscape() {
    ++pos_;  // "\"
    if (atEnd()) return setError("\\ at end of pattern");
    const char32_t c = peek();
    if (c >= U'1' && c <= U'9') {
      std::string digits;
      while (!atEnd() && isAsciiDigit(peek()) && digits.size() < 10)
        digits.push_back(static_cast<char>(s_[pos_++]));
      const unsigned long n = std::stoul(digits);
      if (!standalone_ && n > groupNames_.size()) return setError("invalid backreference \\" + digits);
      out_ += "\\g{" + digits + "}";
      return;
    }
    if (c == U'k') {
      if (peek(1) != U'<') return setError("invalid named reference");
      const size_t end = s_.find(U'>', pos_ + 2);
      if (end == std::u32string_view::npos) return setError("invalid named reference");
      const std::string name = encodeUtf8(s_.substr(pos_ + 2, end - pos_ - 2));
      const auto found = namedGroups_.find(name);
      if (name.empty() || found == namedGroups_.end())
        return setError("invalid named reference \\k<" + name + ">");
      out_ += "\\g{" + std::to_string(found->second) + "}";
      pos_ = end + 1;
      return;
    }
    ClassOperand operand;
    if (classEscape(operand)) {
      out_ += operand.matcher;
      return;
    }
    if (failed()) return;
    if (auto cp = characterEscape(false)) out_ += literal(*cp);
  }

  // \d \D \w \W \s \S \p{..} \P{..}; `pos_` is on the letter. Returns false (without consuming) otherwise.
  bool classEscape(ClassOperand& operand) {
    const char32_t c = peek();
    switch (c) {
      case U'd':
      case U'D':
      case U'w':
      case U'W':
        operand.fragment = std::string("\\") + static_cast<char>(c);
        operand.matcher = operand.fragment;
        ++pos_;
        return true;
      case U's':
        operand.fragment = kWhiteSpace;
        operand.matcher = "[" + std::string(kWhiteSpace) + "]";
        ++pos_;
        return true;
      case U'S':
        operand.matcher = "[^" + std::string(kWhiteSpace) + "]";
        ++pos_;
        return true;
      case U'p':
      case U'P':
        return property(operand);
      default:
        return false;
    }
  }

  bool property(ClassOperand& operand) {
    const bool negated = peek() == U'P';
    if (peek(1) != U'{') return setError("invalid property escape"), false;
    const size_t end = s_.find(U'}', pos_ + 2);
    if (end == std::u32string_view::npos) return setError("invalid property escape"), false;
    const std::string body = encodeUtf8(s_.substr(pos_ + 2, end - pos_ - 2));
    const bool clean = !body.empty() && std::all_of(body.begin(), body.end(), [](char ch) {
      return isAsciiAlpha(static_cast<unsigned char>(ch)) || isAsciiDigit(static_cast<unsigned char>(ch)) ||
             ch == '_' || ch == '=';
    });
    if (!clean) return setError("invalid property name \"" + body + "\""), false;
    std::string pcre;
    const size_t equals = body.find('=');
    if (equals == std::string::npos) {
      pcre = body;
    } else {
      const std::string key = body.substr(0, equals);
      const std::string value = body.substr(equals + 1);
      if (value.empty() || value.find('=') != std::string::npos)
        return setError("invalid property \"" + body + "\""), false;
      if (key == "General_Category" || key == "gc") {
        pcre = value;
      } else if (key == "Script" || key == "sc") {
        pcre = "sc:" + value;
      } else if (key == "Script_Extensions" || key == "scx") {
        pcre = "scx:" + value;
      } else {
        return setError("unknown property \"" + key + "\""), false;
      }
    }
    operand.fragment = std::string(negated ? "\\P{" : "\\p{") + pcre + "}";
    operand.matcher = operand.fragment;
    pos_ = end + 1;
    return true;
  }

  // A CharacterEscape (pos_ on the char after "\"). In a class, also "\b" and the reserved punctuators.
  std::optional<char32_t> characterEscape(bool inClass) {
    const char32_t c = peek();
    ++pos_;
    switch (c) {
      case U'f':
        return 0x0C;
      case U'n':
        return 0x0A;
      case U'r':
        return 0x0D;
      case U't':
        return 0x09;
      case U'v':
        return 0x0B;
      case U'c':
        if (!atEnd() && isAsciiAlpha(peek())) return s_[pos_++] % 32;
        return setError("invalid control escape"), std::nullopt;
      case U'0':
        if (isAsciiDigit(peek()) && !atEnd()) return setError("invalid octal escape"), std::nullopt;
        return 0;
      case U'x': {
        if (pos_ + 1 < s_.size() && isAsciiHexDigit(s_[pos_]) && isAsciiHexDigit(s_[pos_ + 1])) {
          const char32_t value = hexValue(s_.substr(pos_, 2));
          pos_ += 2;
          return value;
        }
        return setError("invalid \\x escape"), std::nullopt;
      }
      case U'u':
        return unicodeEscape();
      default:
        break;
    }
    if (isSyntaxCharacter(c) || c == U'/') return c;
    if (inClass && (c == U'b')) return 0x08;
    if (inClass && isClassSetReservedPunctuator(c)) return c;
    return setError("invalid escape \"\\" + encodeUtf8(std::u32string(1, c)) + "\""), std::nullopt;
  }

  static char32_t hexValue(std::u32string_view digits) {
    char32_t value = 0;
    for (char32_t d : digits) {
      value = value * 16 + (isAsciiDigit(d) ? d - U'0' : (d | 0x20) - U'a' + 10);
    }
    return value;
  }

  std::optional<char32_t> unicodeEscape() {
    if (peek() == U'{' && !atEnd()) {
      const size_t end = s_.find(U'}', pos_);
      if (end == std::u32string_view::npos || end == pos_ + 1 || end - pos_ - 1 > 8) {
        return setError("invalid \\u{...} escape"), std::nullopt;
      }
      const std::u32string_view digits = s_.substr(pos_ + 1, end - pos_ - 1);
      if (!std::all_of(digits.begin(), digits.end(), isAsciiHexDigit) || hexValue(digits) > 0x10FFFF) {
        return setError("invalid \\u{...} escape"), std::nullopt;
      }
      pos_ = end + 1;
      return checkScalar(hexValue(digits));
    }
    auto four = [&](size_t at) -> std::optional<char32_t> {
      if (at + 4 > s_.size()) return std::nullopt;
      const std::u32string_view digits = s_.substr(at, 4);
      if (!std::all_of(digits.begin(), digits.end(), isAsciiHexDigit)) return std::nullopt;
      return hexValue(digits);
    };
    const auto lead = four(pos_);
    if (!lead) return setError("invalid \\u escape"), std::nullopt;
    pos_ += 4;
    if (*lead >= 0xD800 && *lead <= 0xDBFF && lookingAt(U"\\u")) {
      const auto trail = four(pos_ + 2);
      if (trail && *trail >= 0xDC00 && *trail <= 0xDFFF) {
        pos_ += 6;
        return 0x10000 + ((*lead - 0xD800) << 10) + (*trail - 0xDC00);
      }
    }
    return checkScalar(*lead);
  }

  // Subjects are UTF-8, which has no lone surrogates, so such an escape can never match; PCRE2 would
  // refuse it anyway.
  std::optional<char32_t> checkScalar(char32_t c) {
    if (c >= 0xD800 && c <= 0xDFFF) return setError("lone surrogate escapes are not supported"), std::nullopt;
    return c;
  }

  // ---- character classes ("v" mode: nested classes, "&&" intersection, "--" subtraction, \q{...})
  void characterClass(std::string& expression) {
    if (++nesting_ > kMaxNesting) return setError("classes nested too deeply");
    ++pos_;  // "["
    bool negated = false;
    if (peek() == U'^' && !atEnd()) {
      negated = true;
      ++pos_;
    }
    std::vector<ClassOperand> operands;
    enum class Kind { Union, Intersection, Subtraction } kind = Kind::Union;
    while (!failed()) {
      if (atEnd()) return setError("unterminated character class");
      if (peek() == U']') {
        ++pos_;
        break;
      }
      if (lookingAt(U"&&") || lookingAt(U"--")) {
        const Kind wanted = lookingAt(U"&&") ? Kind::Intersection : Kind::Subtraction;
        if (kind == Kind::Union ? (operands.size() != 1 || lastWasRange_) : kind != wanted) {
          return setError("invalid set operation in character class");
        }
        kind = wanted;
        pos_ += 2;
        if (peek() == U'&' || peek() == U']' || atEnd())
          return setError("invalid set operation in character class");
        ClassOperand next;
        classOperand(next);
        if (failed()) return;
        operands.push_back(std::move(next));
        if (!atEnd() && peek() == U'-' && peek(1) != U'-')
          return setError("invalid set operation in character class");
        continue;
      }
      if (kind != Kind::Union) return setError("missing set operator in character class");
      ClassOperand operand;
      classOperand(operand);
      if (failed()) return;
      lastWasRange_ = false;
      if (operand.single && peek() == U'-' && peek(1) != U'-' && !atEnd()) {
        ++pos_;
        ClassOperand high;
        classOperand(high);
        if (failed()) return;
        if (!high.single) return setError("invalid character class range");
        if (*high.single < *operand.single) return setError("range out of order in character class");
        operand.fragment = literal(*operand.single) + "-" + literal(*high.single);
        operand.matcher = "[" + operand.fragment + "]";
        operand.single.reset();
        lastWasRange_ = true;
      }
      operands.push_back(std::move(operand));
    }
    if (failed()) return;
    lastWasRange_ = false;
    --nesting_;
    const bool hasStrings =
        std::any_of(operands.begin(), operands.end(), [](const ClassOperand& o) { return o.hasStrings; });
    if (negated && hasStrings) return setError("a negated class cannot hold strings");
    std::string positive;
    if (kind == Kind::Union) {
      if (operands.empty()) {
        expression = negated ? std::string(kAnyCodePoint) : "(?!)";
        return;
      }
      std::string fragment;
      std::vector<std::string> matchers;
      for (const ClassOperand& o : operands) {
        if (!o.fragment.empty()) {
          fragment += o.fragment;
        } else {
          matchers.push_back(o.matcher);
        }
      }
      if (matchers.empty()) {
        expression = (negated ? "[^" : "[") + fragment + "]";
        if (!negated) lastClassFragment_ = fragment;
        return;
      }
      positive = "(?:";
      if (!fragment.empty()) matchers.insert(matchers.begin(), "[" + fragment + "]");
      for (size_t i = 0; i < matchers.size(); ++i) positive += (i > 0 ? "|" : "") + matchers[i];
      positive += ")";
    } else if (kind == Kind::Intersection) {
      positive = "(?:";
      for (size_t i = 0; i + 1 < operands.size(); ++i) positive += "(?=" + operands[i].matcher + ")";
      positive += operands.back().matcher + ")";
    } else {
      positive = "(?:";
      for (size_t i = 1; i < operands.size(); ++i) positive += "(?!" + operands[i].matcher + ")";
      positive += operands.front().matcher + ")";
    }
    expression = negated ? "(?:(?!" + positive + ")" + std::string(kAnyCodePoint) + ")" : positive;
  }

  void classOperand(ClassOperand& operand) {
    const char32_t c = peek();
    if (c == U'[') {
      lastClassFragment_.clear();
      std::string nested;
      characterClass(nested);
      operand.matcher = nested;
      operand.fragment = lastClassFragment_;  // a plain nested "[...]" folds into its parent
      lastClassFragment_.clear();
      return;
    }
    if (c == U'\\') {
      ++pos_;
      if (atEnd()) return setError("\\ at end of pattern");
      if (classEscape(operand) || failed()) return;
      if (peek() == U'q') return stringDisjunction(operand);
      if (auto cp = characterEscape(true)) setSingle(operand, *cp);
      return;
    }
    if (isClassSetSyntaxCharacter(c))
      return setError("unescaped \"" + encodeUtf8(std::u32string(1, c)) + "\" in character class");
    if (isDoublePunctuatorChar(c) && peek(1) == c)
      return setError("reserved double punctuator in character class");
    ++pos_;
    setSingle(operand, c);
  }

  static void setSingle(ClassOperand& operand, char32_t c) {
    operand.single = c;
    operand.fragment = literal(c);
    operand.matcher = literal(c);
  }

  // \q{abc|d}: strings, longest first as ECMAScript tries them.
  void stringDisjunction(ClassOperand& operand) {
    ++pos_;  // "q"
    if (peek() != U'{') return setError("invalid \\q escape");
    ++pos_;
    std::vector<std::string> alternatives(1);
    std::vector<size_t> lengths(1, 0);
    while (!failed()) {
      if (atEnd()) return setError("unterminated \\q{...}");
      const char32_t c = peek();
      if (c == U'}') {
        ++pos_;
        break;
      }
      if (c == U'|') {
        ++pos_;
        alternatives.emplace_back();
        lengths.push_back(0);
        continue;
      }
      std::optional<char32_t> cp;
      if (c == U'\\') {
        ++pos_;
        cp = characterEscape(true);
      } else if (isClassSetSyntaxCharacter(c) || (isDoublePunctuatorChar(c) && peek(1) == c)) {
        return setError("invalid character in \\q{...}");
      } else {
        ++pos_;
        cp = c;
      }
      if (!cp) return;
      alternatives.back() += literal(*cp);
      ++lengths.back();
    }
    std::vector<size_t> order(alternatives.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return lengths[a] > lengths[b]; });
    operand.matcher = "(?:";
    for (size_t i = 0; i < order.size(); ++i) operand.matcher += (i > 0 ? "|" : "") + alternatives[order[i]];
    operand.matcher += ")";
    operand.hasStrings = true;
  }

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

}  // namespace

Result<TranslatedRegexp> translateRegexp(std::string_view ecmaSource) {
  const std::u32string source = decodeUtf8(ecmaSource);
  return Translator(source, false).translate();
}

Result<void> checkAuthorRegexp(std::string_view body, bool repeated) {
  const std::u32string source = decodeUtf8(body);
  return Translator(source, true).check(repeated);
}

}  // namespace halvex::url::pattern_internal
