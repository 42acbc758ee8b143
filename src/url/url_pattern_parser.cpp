/*
 * Parses pattern text into a list of parts, then writes that list out again as a regexp and as a
 * normalised pattern string. PatternParser makes one pass over the tokens, gathering plain text
 * until a group or the end forces it out as a single encoded part. The two generators read the
 * same parts and need the same options as the parser, because a part leaves its segment wildcard's
 * regexp implied and its prefix is judged against the option prefix. The regexp has one capture
 * for each named or numbered part, in order.
 */
#include "url/url_pattern_parser.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

#include "url/url_pattern_text.h"
#include "url/url_pattern_tokenizer.h"

namespace halvex::url::pattern_internal {
namespace {

// Walks the token list once, collecting parts. Follows the standard's "parse a pattern string" step by
// step so that odd corners (prefix absorption, pending fixed text) behave exactly as in browsers.
class PatternParser {
 public:
  // Keeps a reference to `options`, which must outlive the parser.
  PatternParser(std::vector<Token> tokens, const PatternOptions& options, EncodingCallback encode)
      : tokens_(std::move(tokens)),
        options_(options),
        encode_(encode),
        segmentWildcard_(segmentWildcardRegexp(options)) {}

  // With "/" as prefix, "/users/:id" gathers "/users" as pending text. The next "/" stands right
  // before a name, so the text is flushed and a part "id" with prefix "/" follows.
  Result<std::vector<Part>> run() {
    while (index_ < tokens_.size()) {
      const Token* charToken = tryConsume(TokenType::Char);
      const Token* nameToken = tryConsume(TokenType::Name);
      const Token* regexpOrWildcard = tryConsumeRegexpOrWildcard(nameToken);
      if (nameToken != nullptr || regexpOrWildcard != nullptr) {
        std::string prefix = charToken != nullptr ? encodeUtf8(charToken->value) : std::string();
        // Only the option prefix attaches to a group. In "a:id" the "a" is plain text and joins
        // what is pending, so it stays outside the group even when a modifier follows.
        if (!prefix.empty() && prefix != options_.prefix) {
          pendingFixedValue_ += prefix;
          prefix.clear();
        }
        if (auto r = maybeAddPartFromPendingFixedValue(); !r) return r.error();
        const Token* modifier = tryConsumeModifier();
        if (auto r = addPart(prefix, nameToken, regexpOrWildcard, "", modifier); !r) return r.error();
        continue;
      }
      // charToken was already consumed above, so it has to be used here or the character would be
      // lost.
      const Token* fixed = charToken != nullptr ? charToken : tryConsume(TokenType::EscapedChar);
      if (fixed != nullptr) {
        pendingFixedValue_ += encodeUtf8(fixed->value);
        continue;
      }
      if (tryConsume(TokenType::Open) != nullptr) {
        // A group reads as text, then an optional name or regexp, then text again. With neither in
        // the middle, this call takes all the text and the suffix is empty.
        std::string prefix = consumeText();
        const Token* name = tryConsume(TokenType::Name);
        const Token* regexpOrWildcardInGroup = tryConsumeRegexpOrWildcard(name);
        std::string suffix = consumeText();
        if (tryConsume(TokenType::Close) == nullptr)
          return fail("invalid URL pattern: a \"{\" group is not closed");
        const Token* modifier = tryConsumeModifier();
        if (auto r = addPart(prefix, name, regexpOrWildcardInGroup, suffix, modifier); !r) return r.error();
        continue;
      }
      // Text at the end of the pattern has no group after it to force it out, so it is flushed
      // here.
      if (auto r = maybeAddPartFromPendingFixedValue(); !r) return r.error();
      // What remains is a token that cannot start a part, such as a stray modifier or "}".
      if (tryConsume(TokenType::End) == nullptr) {
        return fail("invalid URL pattern: unexpected \"" + encodeUtf8(tokens_[index_].value) +
                    "\" at position " + std::to_string(tokens_[index_].index));
      }
    }
    return std::move(parts_);
  }

 private:
  // Advances only on a match, so callers can try one type after another. The pointers stay valid
  // because tokens_ is not changed after construction.
  const Token* tryConsume(TokenType type) {
    if (index_ >= tokens_.size() || tokens_[index_].type != type) return nullptr;
    return &tokens_[index_++];
  }
  const Token* tryConsumeModifier() {
    if (const Token* t = tryConsume(TokenType::OtherModifier)) return t;
    return tryConsume(TokenType::Asterisk);
  }
  // After a name or a regexp, "*" is left for tryConsumeModifier(): ":id*" repeats "id", while a
  // "*" on its own is a wildcard. In "**" the second one modifies the first.
  const Token* tryConsumeRegexpOrWildcard(const Token* nameToken) {
    const Token* t = tryConsume(TokenType::Regexp);
    if (nameToken == nullptr && t == nullptr) t = tryConsume(TokenType::Asterisk);
    return t;
  }
  std::string consumeText() {
    std::string result;
    for (;;) {
      const Token* t = tryConsume(TokenType::Char);
      if (t == nullptr) t = tryConsume(TokenType::EscapedChar);
      if (t == nullptr) break;
      result += encodeUtf8(t->value);
    }
    return result;
  }

  // Encodes the gathered text in one piece, so "a{b}c" gives the single part "abc" and not three.
  Result<void> maybeAddPartFromPendingFixedValue() {
    if (pendingFixedValue_.empty()) return {};
    auto encoded = encode_(pendingFixedValue_);
    pendingFixedValue_.clear();
    if (!encoded) return encoded.error();
    parts_.push_back(Part{PartType::FixedText, std::move(*encoded), PartModifier::None, {}, {}, {}});
    return {};
  }

  // `prefix` and `suffix` arrive unencoded. Text that came before this part is flushed first to
  // keep the parts in pattern order.
  Result<void> addPart(const std::string& prefix, const Token* nameToken, const Token* regexpOrWildcard,
                       const std::string& suffix, const Token* modifierToken) {
    PartModifier modifier = PartModifier::None;
    if (modifierToken != nullptr) {
      if (modifierToken->value == U"?") modifier = PartModifier::Optional;
      if (modifierToken->value == U"*") modifier = PartModifier::ZeroOrMore;
      if (modifierToken->value == U"+") modifier = PartModifier::OneOrMore;
    }
    // Braces without a modifier change nothing around plain text, so "{b}" joins the text around
    // it.
    if (nameToken == nullptr && regexpOrWildcard == nullptr && modifier == PartModifier::None) {
      pendingFixedValue_ += prefix;
      return {};
    }
    if (auto r = maybeAddPartFromPendingFixedValue(); !r) return r;
    // Text with a modifier, such as "{s}?", needs its own part. An empty group, as in "{}?", adds
    // none.
    if (nameToken == nullptr && regexpOrWildcard == nullptr) {
      if (prefix.empty()) return {};
      auto encoded = encode_(prefix);
      if (!encoded) return encoded.error();
      parts_.push_back(Part{PartType::FixedText, std::move(*encoded), modifier, {}, {}, {}});
      return {};
    }
    std::string regexpValue;
    if (regexpOrWildcard == nullptr) {
      regexpValue = segmentWildcard_;
    } else if (regexpOrWildcard->type == TokenType::Asterisk) {
      regexpValue = kFullWildcardRegexp;
    } else {
      regexpValue = encodeUtf8(regexpOrWildcard->value);
    }
    PartType type = PartType::Regexp;
    // The kind follows the regexp's text, not how it was written. A regexp spelled like one of the
    // two wildcards becomes that wildcard, and so does not count as a regexp group in
    // compileComponent().
    if (regexpValue == segmentWildcard_) {
      type = PartType::SegmentWildcard;
      regexpValue.clear();
    } else if (regexpValue == kFullWildcardRegexp) {
      type = PartType::FullWildcard;
      regexpValue.clear();
    }
    std::string name;
    if (nameToken != nullptr) {
      name = encodeUtf8(nameToken->value);
    } else {
      name = std::to_string(nextNumericName_++);
    }
    if (!names_.insert(name).second) {
      return fail("invalid URL pattern: the group name \"" + name + "\" is used twice");
    }
    auto encodedPrefix = encode_(prefix);
    if (!encodedPrefix) return encodedPrefix.error();
    auto encodedSuffix = encode_(suffix);
    if (!encodedSuffix) return encodedSuffix.error();
    parts_.push_back(Part{type, std::move(regexpValue), modifier, std::move(name), std::move(*encodedPrefix),
                          std::move(*encodedSuffix)});
    return {};
  }

  std::vector<Token> tokens_;
  const PatternOptions& options_;
  EncodingCallback encode_;
  std::string segmentWildcard_;
  std::vector<Part> parts_;
  std::unordered_set<std::string> names_;  // a set, so that a pattern with many groups stays linear
  std::string pendingFixedValue_;
  size_t index_ = 0;
  size_t nextNumericName_ = 0;
};

// The same characters serve as quantifiers in the regexp and as modifiers in the pattern string.
std::string_view modifierString(PartModifier modifier) {
  switch (modifier) {
    case PartModifier::None:
      return "";
    case PartModifier::Optional:
      return "?";
    case PartModifier::ZeroOrMore:
      return "*";
    case PartModifier::OneOrMore:
      return "+";
  }
  return "";
}

std::optional<char32_t> firstCodePoint(std::string_view s) {
  if (s.empty()) return std::nullopt;
  // Only the first few bytes can belong to the first code point.
  const std::u32string decoded = decodeUtf8(s.substr(0, std::min<size_t>(s.size(), 4)));
  return decoded.front();
}

bool startsWithAsciiDigit(std::string_view s) {
  return !s.empty() && isAsciiDigit(static_cast<unsigned char>(s[0]));
}

}  // namespace

// For the delimiter "/" this gives "[^\/]+?". It is lazy, so it takes as little as the rest of the
// pattern allows. An empty delimiter gives "[^]+?", which in ECMAScript matches any character.
std::string segmentWildcardRegexp(const PatternOptions& options) {
  return "[^" + escapeRegexpString(options.delimiter) + "]+?";
}

// Works byte by byte, which suits UTF-8 because the bytes of a multi-byte character never equal an
// ASCII one.
std::string escapeRegexpString(std::string_view input) {
  std::string result;
  result.reserve(input.size());
  for (char c : input) {
    if (std::string_view(".+*?^${}()[]|/\\").find(c) != std::string_view::npos) result.push_back('\\');
    result.push_back(c);
  }
  return result;
}

// Escapes what has meaning in pattern syntax, a smaller set than for regexps: "a.b/c" stays as it
// is, and "a?b" becomes "a\?b".
std::string escapePatternString(std::string_view input) {
  std::string result;
  result.reserve(input.size());
  for (char c : input) {
    if (std::string_view("+*?:{}()\\").find(c) != std::string_view::npos) result.push_back('\\');
    result.push_back(c);
  }
  return result;
}

// Uses the strict token policy, unlike the constructor string parser, and hands on the tokenizer's
// error.
Result<std::vector<Part>> parsePatternString(std::string_view input, const PatternOptions& options,
                                             EncodingCallback encode) {
  auto tokens = tokenize(decodeUtf8(input), TokenizePolicy::Strict);
  if (!tokens) return tokens.error();
  return PatternParser(std::move(*tokens), options, encode).run();
}

// "/users/:id" becomes "^\/users(?:\/([^\/]+?))$" with "/" as prefix and delimiter. Helper groups
// are written "(?:" so that they take no capture number, because exec() pairs names with captures
// by position.
GeneratedRegexp generateRegexp(const std::vector<Part>& parts, const PatternOptions& options) {
  GeneratedRegexp out;
  std::string& result = out.source;
  result = "^";
  const std::string segmentWildcard = segmentWildcardRegexp(options);
  for (const Part& part : parts) {
    const std::string_view modifier = modifierString(part.modifier);
    if (part.type == PartType::FixedText) {
      if (part.modifier == PartModifier::None) {
        result += escapeRegexpString(part.value);
      } else {
        result += "(?:" + escapeRegexpString(part.value) + ")";
        result += modifier;
      }
      continue;
    }
    out.names.push_back(part.name);
    std::string value = part.value;
    if (part.type == PartType::SegmentWildcard) value = segmentWildcard;
    if (part.type == PartType::FullWildcard) value = kFullWildcardRegexp;
    const bool single = part.modifier == PartModifier::None || part.modifier == PartModifier::Optional;
    if (part.prefix.empty() && part.suffix.empty()) {
      if (single) {
        result += "(" + value + ")";
        result += modifier;
      } else {
        // The capture goes around the whole repetition; "(x)*" would keep just the last round.
        result += "((?:" + value + ")";
        result += modifier;
        result += ")";
      }
      continue;
    }
    const std::string prefix = escapeRegexpString(part.prefix);
    const std::string suffix = escapeRegexpString(part.suffix);
    if (single) {
      // The capture holds the value alone, while the modifier covers prefix and suffix too:
      // "/:id?" accepts a missing segment together with its slash.
      result += "(?:" + prefix + "(" + value + ")" + suffix + ")";
      result += modifier;
      continue;
    }
    // Further rounds repeat suffix, prefix and value inside the capture, while the first prefix
    // and the last suffix stay outside. So "/:p+" on "/a/b" captures "a/b".
    result +=
        "(?:" + prefix + "((?:" + value + ")(?:" + suffix + prefix + "(?:" + value + "))*)" + suffix + ")";
    // The expression above needs at least one round, so making it optional as a whole adds the
    // zero case.
    if (part.modifier == PartModifier::ZeroOrMore) result += "?";
  }
  result += "$";
  return out;
}

// Writes the parts in a short form, adding braces or a backslash where the plain form would be
// read as something else.
std::string generatePatternString(const std::vector<Part>& parts, const PatternOptions& options) {
  std::string result;
  const std::string segmentWildcard = segmentWildcardRegexp(options);
  for (size_t i = 0; i < parts.size(); ++i) {
    const Part& part = parts[i];
    const Part* previous = i > 0 ? &parts[i - 1] : nullptr;
    const Part* next = i + 1 < parts.size() ? &parts[i + 1] : nullptr;
    const std::string_view modifier = modifierString(part.modifier);
    if (part.type == PartType::FixedText) {
      if (part.modifier == PartModifier::None) {
        result += escapePatternString(part.value);
      } else {
        result += "{" + escapePatternString(part.value) + "}";
        result += modifier;
      }
      continue;
    }
    // Numbers given by the parser are left out, since parsing the text again numbers the groups
    // anew.
    const bool customName = !startsWithAsciiDigit(part.name);
    // A suffix can only be written inside braces, and so can a prefix other than the option
    // prefix, which the parser would take as plain text.
    bool needsGrouping = !part.suffix.empty() || (!part.prefix.empty() && part.prefix != options.prefix);
    // What follows a bare ":id" could be taken into it. With the text "x" next, ":idx" would be
    // one name, so "{:id}x" is written.
    if (!needsGrouping && customName && part.type == PartType::SegmentWildcard &&
        part.modifier == PartModifier::None && next != nullptr && next->prefix.empty() &&
        next->suffix.empty()) {
      if (next->type == PartType::FixedText) {
        const auto c = firstCodePoint(next->value);
        needsGrouping = c.has_value() && isValidNameCodePoint(*c, false);
      } else {
        // A part with a numeric name is written as "(...)" or "*", which right after ":id" would
        // become its regexp or its modifier.
        needsGrouping = startsWithAsciiDigit(next->name);
      }
    }
    // Text ending in the option prefix would lend that character to the next group. The pattern
    // "/{:id}" keeps its braces, because "/:id" would make the slash part of the group.
    if (!needsGrouping && part.prefix.empty() && previous != nullptr &&
        previous->type == PartType::FixedText && !previous->value.empty() && !options.prefix.empty() &&
        previous->value.back() == options.prefix.back()) {
      needsGrouping = true;
    }
    if (needsGrouping) result += "{";
    result += escapePatternString(part.prefix);
    if (customName) result += ":" + part.name;
    if (part.type == PartType::Regexp) {
      result += "(" + part.value + ")";
    } else if (part.type == PartType::SegmentWildcard && !customName) {
      // An unnamed segment wildcard has no shorthand, so its regexp is written in full.
      result += "(" + segmentWildcard + ")";
    } else if (part.type == PartType::FullWildcard) {
      // A plain "*" is used where it cannot be read as a modifier. Right after a name, or after an
      // unmodified group with nothing in between, it would repeat that group, so the regexp form
      // is written.
      if (!customName &&
          (previous == nullptr || previous->type == PartType::FixedText ||
           previous->modifier != PartModifier::None || needsGrouping || !part.prefix.empty())) {
        result += "*";
      } else {
        result += "(";
        result += kFullWildcardRegexp;
        result += ")";
      }
    }
    // The backslash ends the name: the suffix "x" after ":id" is written "{:id\x}".
    if (part.type == PartType::SegmentWildcard && customName && !part.suffix.empty()) {
      const auto c = firstCodePoint(part.suffix);
      if (c.has_value() && isValidNameCodePoint(*c, false)) result += "\\";
    }
    result += escapePatternString(part.suffix);
    if (needsGrouping) result += "}";
    result += modifier;
  }
  return result;
}

}  // namespace halvex::url::pattern_internal
