// Character classes in the "v"-flag dialect: nested classes, "&&" intersection, "--" subtraction and
// \q{...} strings. PCRE2 10.42 has none of the set operations, so a class that uses them becomes
// lookarounds around single-character matchers: A&&B is (?=A)B, A--B is (?!B)A.
#include <algorithm>

#include "url/url_pattern_regexp_translator.h"
#include "url/url_pattern_text.h"

namespace halvex::url::pattern_internal {
namespace {

// These must be escaped to stand for themselves inside a class; "-" is dealt with earlier where it
// forms a range or "--".
bool isClassSetSyntaxCharacter(char32_t c) {
  return std::u32string_view(U"()[]{}/-\\|").find(c) != std::u32string_view::npos;
}
// These are reserved only when doubled, so "[!]" is fine and "[!!]" is an error.
bool isDoublePunctuatorChar(char32_t c) {
  return std::u32string_view(U"&!#$%*+,.:;<=>?@^`~").find(c) != std::u32string_view::npos;
}

}  // namespace

// Parses from "[" to the matching "]", collecting operands, then writes one expression for the
// chosen kind. A class starts as a union and becomes an intersection or subtraction at its first
// operator.
void Translator::characterClass(std::string& expression) {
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
      // The first operator needs exactly one operand before it, and not a range; later ones must
      // be the same operator. So "[ab&&c]", "[a-z--b]" and "[a&&b--c]" are all rejected, and a
      // range has to be wrapped, as in "[[a-z]--b]".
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
      // A range cannot be the right-hand side either, as in "[a&&b-d]"; a double "-" is left for
      // the next turn as an operator.
      if (!atEnd() && peek() == U'-' && peek(1) != U'-')
        return setError("invalid set operation in character class");
      continue;
    }
    if (kind != Kind::Union) return setError("missing set operator in character class");
    ClassOperand operand;
    classOperand(operand);
    if (failed()) return;
    lastWasRange_ = false;
    // "--" after a character is not a range but subtraction, hence the look at the second
    // character.
    if (operand.single && peek() == U'-' && peek(1) != U'-' && !atEnd()) {
      ++pos_;
      ClassOperand high;
      classOperand(high);
      if (failed()) return;
      if (!high.single) return setError("invalid character class range");
      if (*high.single < *operand.single) return setError("range out of order in character class");
      operand.fragment = regexpLiteral(*operand.single) + "-" + regexpLiteral(*high.single);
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
  // A negated class matches exactly one code point, so excluding longer strings from it has no
  // meaning.
  if (negated && hasStrings) return setError("a negated class cannot hold strings");
  std::string positive;
  if (kind == Kind::Union) {
    if (operands.empty()) {
      // "[]" matches nothing and "[^]" matches any code point. PCRE2 would instead take the "]" as
      // a literal member.
      expression = negated ? std::string(kAnyCodePoint) : "(?!)";
      return;
    }
    std::string fragment;
    std::vector<std::string> matchers;
    for (const ClassOperand& o : operands) {
      // Operands with bracket text merge into one set and the others become alternatives: "[a\S]"
      // gives a group that tries "[a]" or the negated white-space set.
      if (!o.fragment.empty()) {
        fragment += o.fragment;
      } else {
        matchers.push_back(o.matcher);
      }
    }
    if (matchers.empty()) {
      expression = (negated ? "[^" : "[") + fragment + "]";
      // Published for a parent class to merge, so "[a[bc]]" becomes "[abc]". A negated class is
      // left out, as its text without the "^" would mean the opposite.
      if (!negated) lastClassFragment_ = fragment;
      return;
    }
    positive = "(?:";
    if (!fragment.empty()) matchers.insert(matchers.begin(), "[" + fragment + "]");
    for (size_t i = 0; i < matchers.size(); ++i) positive += (i > 0 ? "|" : "") + matchers[i];
    positive += ")";
  } else if (kind == Kind::Intersection) {
    positive = "(?:";
    // The last operand consumes the character and the earlier ones only look ahead: "[\w&&\d]"
    // gives "(?:(?=\w)\d)".
    for (size_t i = 0; i + 1 < operands.size(); ++i) positive += "(?=" + operands[i].matcher + ")";
    positive += operands.back().matcher + ")";
  } else {
    positive = "(?:";
    // Here the first operand consumes: "[\w--\d]" gives "(?:(?!\d)\w)".
    for (size_t i = 1; i < operands.size(); ++i) positive += "(?!" + operands[i].matcher + ")";
    positive += operands.front().matcher + ")";
  }
  // Negation of a compound expression checks that it does not match here, then consumes one code
  // point.
  expression = negated ? "(?:(?!" + positive + ")" + std::string(kAnyCodePoint) + ")" : positive;
}

void Translator::classOperand(ClassOperand& operand) {
  const char32_t c = peek();
  if (c == U'[') {
    // Text left by an earlier class must not leak in: in "[x][[^y]]" the inner class publishes
    // nothing, and the stale "x" would be taken for it.
    lastClassFragment_.clear();
    std::string nested;
    characterClass(nested);
    operand.matcher = nested;
    operand.fragment = lastClassFragment_;  // a plain nested "[...]" folds into its parent
    // Likewise for the enclosing level: in "[[^[b]]]" the "b" would otherwise pass for the text of
    // the negated class around it.
    lastClassFragment_.clear();
    return;
  }
  if (c == U'\\') {
    ++pos_;
    if (atEnd()) return setError("\\ at end of pattern");
    // classEscape also returns false on errors, so failure is tested before trying other escapes.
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

// Setting `single` is what allows the operand to be an end of a range.
void Translator::setSingle(ClassOperand& operand, char32_t c) {
  operand.single = c;
  operand.fragment = regexpLiteral(c);
  operand.matcher = regexpLiteral(c);
}

// Parses \q{...} into an alternation, longest string first, because PCRE2 takes the first
// alternative that matches: "\q{a|abc|bc}" gives "(?:abc|bc|a)". No fragment is set, since strings
// cannot sit inside brackets.
void Translator::stringDisjunction(ClassOperand& operand) {
  ++pos_;  // "q"
  if (peek() != U'{') return setError("invalid \\q escape");
  ++pos_;
  // Starts with one empty alternative, so "\q{}" matches the empty string.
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
    alternatives.back() += regexpLiteral(*cp);
    // Counts code points, not output text: "." is one here but six characters once written as
    // "\x{2e}".
    ++lengths.back();
  }
  std::vector<size_t> order(alternatives.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // The stable sort keeps strings of equal length in the order written.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return lengths[a] > lengths[b]; });
  operand.matcher = "(?:";
  for (size_t i = 0; i < order.size(); ++i) operand.matcher += (i > 0 ? "|" : "") + alternatives[order[i]];
  operand.matcher += ")";
  operand.hasStrings = true;
}

}  // namespace halvex::url::pattern_internal
