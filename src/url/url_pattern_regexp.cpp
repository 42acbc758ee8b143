/*
 * Turns decoded ECMAScript regular expression text into PCRE2 text with a recursive-descent
 * parser, or only checks one author-written body. A first scan numbers and names the capture
 * groups, because references may point forward. Then disjunction, alternative, term and group call
 * one another, advancing the shared position and appending to the shared output as they go. An
 * "unbounded" flag travels back up through the same calls, so a quantifier can tell whether the
 * atom it repeats already holds open-ended repetition. The first error recorded stops every loop
 * and becomes the message of the failed result.
 */
#include "url/url_pattern_regexp.h"

#include <algorithm>
#include <cstdio>

#include "url/url_pattern_regexp_translator.h"
#include "url/url_pattern_text.h"

namespace halvex::url::pattern_internal {

// Writes one code point so that PCRE2 reads it as plain text both inside and outside brackets.
// ASCII letters, digits and "_" stay as they are and the rest become hex escapes, so "." gives
// "\x{2e}" and can never act as a metacharacter.
std::string regexpLiteral(char32_t c) {
  if (c < 0x80 && (isAsciiAlpha(c) || isAsciiDigit(c) || c == U'_'))
    return std::string(1, static_cast<char>(c));
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "\\x{%x}", static_cast<unsigned>(c));
  return buffer;
}

// Ignores the repetition hazard that the parse may record; only check() turns that into a failure.
// The output and group flags are moved out, so an object serves for one call.
Result<TranslatedRegexp> Translator::translate() {
  prescanGroups();
  // Must follow the scan, which settles how many groups there are.
  optionalGroups_.assign(groupNames_.size(), false);
  if (error_.empty()) {
    bool unbounded = false;
    disjunction(unbounded);
    // The top-level parse stops early without an error only at a ")" that no open group claimed,
    // as in "a)b".
    if (error_.empty() && pos_ < s_.size()) setError("unbalanced \")\"");
  }
  if (!error_.empty()) return fail("invalid regular expression: " + error_);
  return TranslatedRegexp{std::move(out_), groupNames_.size(), std::move(optionalGroups_)};
}

// Runs the same parse as translate() but drops the output, keeping only the error and the
// repetition findings.
Result<void> Translator::check(bool repeated) {
  prescanGroups();
  optionalGroups_.assign(groupNames_.size(), false);
  bool unbounded = false;
  if (error_.empty()) {
    disjunction(unbounded);
    if (error_.empty() && pos_ < s_.size()) setError("unbalanced \")\"");
  }
  if (!error_.empty()) return fail("invalid regular expression \"" + encodeUtf8(s_) + "\": " + error_);
  // With `repeated`, the body itself will be looped, so "a+" alone is refused here just as
  // "(?:a+)+" is.
  if (hazard_ || (repeated && unbounded)) {
    return fail("regular expression \"" + encodeUtf8(s_) +
                "\" nests unbounded repetition, which can take exponential time to match");
  }
  return {};
}

// Keeps the first message, since later ones are mere consequences met while the recursion unwinds.
void Translator::setError(std::string message) {
  if (error_.empty()) error_ = std::move(message);
}

// Collects capture groups in order of their opening parenthesis, with an empty name for unnamed
// ones. Escaped characters and class contents are skipped, so neither "\(" nor "[(]" counts, and
// "(?:" and the lookarounds add nothing.
void Translator::prescanGroups() {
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
        // "(?<" opens a named group unless "=" or "!" follows, which makes it a lookbehind.
        if (i + 2 < s_.size() && s_[i + 2] == U'<' && i + 3 < s_.size() && s_[i + 3] != U'=' &&
            s_[i + 3] != U'!') {
          const size_t end = s_.find(U'>', i + 3);
          if (end == std::u32string_view::npos) return setError("unterminated group name");
          std::string name = encodeUtf8(s_.substr(i + 3, end - i - 3));
          // Group numbers start at 1 and the name is not in the list yet, hence the size plus one.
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

// Parses alternatives up to a ")" or the end and leaves the ")" to the caller. The nesting cap
// bounds the recursion, and thus the stack, on input such as a long run of "(". An error return
// skips the decrement, which is harmless because the parse is over by then.
void Translator::disjunction(bool& unbounded) {
  if (++nesting_ > kMaxNesting) return setError("groups nested too deeply");
  alternative(unbounded);
  while (!failed() && peek() == U'|' && !atEnd()) {
    ++pos_;
    out_ += '|';
    alternative(unbounded);
  }
  --nesting_;
}

// May consume nothing: an empty alternative, as in "a|", is valid.
void Translator::alternative(bool& unbounded) {
  while (!failed() && !atEnd() && peek() != U'|' && peek() != U')') term(unbounded);
}

// Parses one assertion, or one atom with its optional quantifier, and raises `unbounded` if either
// part can repeat without limit.
void Translator::term(bool& unbounded) {
  const char32_t c = peek();
  bool atomUnbounded = false;
  size_t capture = 0;
  if (c == U'^' || c == U'$') {
    ++pos_;
    // PCRE2's "$" also matches before a final newline, whereas ECMAScript's matches only at the
    // very end, which is "\z".
    out_ += c == U'^' ? "^" : "\\z";
    return noQuantifierAllowed();
  }
  if (c == U'\\' && (peek(1) == U'b' || peek(1) == U'B')) {
    out_ += peek(1) == U'b' ? "\\b" : "\\B";
    pos_ += 2;
    return noQuantifierAllowed();
  }
  // Lookarounds are spelled alike in both dialects, so the opening is copied: four characters for
  // "(?<=" and "(?<!", three for "(?=" and "(?!".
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
      // The two dialects' plain dots differ over which line terminators they exclude, so "." is
      // not copied through.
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
      out_ += regexpLiteral(c);
      break;
  }
  if (failed()) return;
  bool quantifierUnbounded = false;
  bool mayRepeatZeroTimes = false;
  // For "(?:a+)+" the group reports unbounded and so does the outer "+", which sets the hazard.
  // "(?:a+){3}" does not, as its outer count is fixed.
  if (quantifier(quantifierUnbounded, mayRepeatZeroTimes) && quantifierUnbounded && atomUnbounded)
    hazard_ = true;
  // Only a quantifier right on the capture counts: "(x)?" marks group 1, while "(?:(x))?" marks
  // nothing, because a non-capturing group returns 0.
  if (capture > 0 && capture <= optionalGroups_.size() && mayRepeatZeroTimes)
    optionalGroups_[capture - 1] = true;
  unbounded = unbounded || atomUnbounded || quantifierUnbounded;
}

// Assertions cannot be repeated in this dialect, though PCRE2 would accept some of these forms.
void Translator::noQuantifierAllowed() {
  const char32_t c = peek();
  if (!atEnd() && (c == U'*' || c == U'+' || c == U'?' || c == U'{')) setError("nothing to repeat");
}

// Returns false both when there is no quantifier and on an error, so callers must look at failed()
// to tell the two apart. The outputs describe the quantifier: "{0,5}" may repeat zero times but is
// bounded, "{2,}" is the reverse.
bool Translator::quantifier(bool& unbounded, bool& mayRepeatZeroTimes) {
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
    // Nine digits keep the value within 32 bits, so the std::stoul calls below cannot overflow.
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
  // Takes the lazy marker only. A second "+" as in "a++" is left for the next term, which rejects
  // it, so PCRE2's possessive quantifiers are never produced.
  if (peek() == U'?' && !atEnd()) {
    out_ += '?';
    ++pos_;
  }
  return true;
}

// Returns the capture number, or 0 for a non-capturing group and on failure. Lookarounds never get
// here, since term() takes them first.
size_t Translator::group(bool& unbounded) {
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
      // The name is dropped from the output; references to it are written by number instead.
      out_ += "(";
      // Counted at the opening parenthesis, which keeps it in step with the numbers from the scan
      // even when groups nest.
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

bool Translator::validGroupName(std::u32string_view name) {
  if (name.empty()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (!isValidNameCodePoint(name[i], i == 0)) return false;
  }
  return true;
}

// Handles a backslash outside a class. Backreferences are tried first, then class escapes such as
// "\d", then escapes that stand for one character.
void Translator::atomEscape() {
  ++pos_;  // "\"
  if (atEnd()) return setError("\\ at end of pattern");
  const char32_t c = peek();
  if (c >= U'1' && c <= U'9') {
    std::string digits;
    while (!atEnd() && isAsciiDigit(peek()) && digits.size() < 10)
      digits.push_back(static_cast<char>(s_[pos_++]));
    const unsigned long n = std::stoul(digits);
    // A body checked on its own may refer to groups of the expression it will be embedded in, so
    // the range is tested only on the whole expression.
    if (!standalone_ && n > groupNames_.size()) return setError("invalid backreference \\" + digits);
    // The braces keep the number apart from what follows: "\1\x30" becomes "\g{1}0", not a
    // reference to group 10.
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
  if (auto cp = characterEscape(false)) out_ += regexpLiteral(*cp);
}

// Recognises escapes that stand for a set of characters, shared by atoms and classes. `fragment`
// is text that fits inside "[...]", `matcher` is text that stands alone. False means either
// another kind of escape, with the position unmoved, or an error.
bool Translator::classEscape(ClassOperand& operand) {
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
      // No fragment is set, because a negated set cannot be merged into the text of a surrounding
      // class.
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

bool Translator::property(ClassOperand& operand) {
  const bool negated = peek() == U'P';
  if (peek(1) != U'{') return setError("invalid property escape"), false;
  const size_t end = s_.find(U'}', pos_ + 2);
  if (end == std::u32string_view::npos) return setError("invalid property escape"), false;
  const std::string body = encodeUtf8(s_.substr(pos_ + 2, end - pos_ - 2));
  // This filter also keeps out PCRE2's own negation, as in "\p{^Lu}", which ECMAScript does not
  // have.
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
    // PCRE2 takes general categories bare but wants a prefix for scripts: "gc=Lu" gives "Lu" and
    // "Script=Greek" gives "sc:Greek".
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

// Decodes an escape for a single code point, starting just after the backslash. An empty result
// means the error is already set.
std::optional<char32_t> Translator::characterEscape(bool inClass) {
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
      // The remainder drops the letter's case: "J" is 74 and "j" is 106, and both give 10, a
      // newline.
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
  // Outside a class "\b" is a word boundary, which term() has already taken.
  if (inClass && (c == U'b')) return 0x08;
  if (inClass && isClassSetReservedPunctuator(c)) return c;
  return setError("invalid escape \"\\" + encodeUtf8(std::u32string(1, c)) + "\""), std::nullopt;
}

// Expects digits already verified as hexadecimal and at most eight of them, which fill 32 bits.
// Setting bit 0x20 lowers letters, so "F" and "f" both give 15.
char32_t Translator::hexValue(std::u32string_view digits) {
  char32_t value = 0;
  for (char32_t d : digits) {
    value = value * 16 + (isAsciiDigit(d) ? d - U'0' : (d | 0x20) - U'a' + 10);
  }
  return value;
}

std::optional<char32_t> Translator::unicodeEscape() {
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

// PCRE2 in UTF mode does not accept surrogate code points, so they are refused here with a clear
// message.
std::optional<char32_t> Translator::checkScalar(char32_t c) {
  if (c >= 0xD800 && c <= 0xDFFF) return setError("lone surrogate escapes are not supported"), std::nullopt;
  return c;
}

Result<TranslatedRegexp> translateRegexp(std::string_view ecmaSource) {
  const std::u32string source = decodeUtf8(ecmaSource);
  return Translator(source, false).translate();
}

Result<void> checkAuthorRegexp(std::string_view body, bool repeated) {
  const std::u32string source = decodeUtf8(body);
  return Translator(source, true).check(repeated);
}

}  // namespace halvex::url::pattern_internal
