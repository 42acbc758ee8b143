#include "base/glob.h"

#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <vector>

#include "base/try.h"

namespace halvex::base {
namespace {

// One step of a compiled pattern.
struct Token {
  enum class Kind : std::uint8_t { Char, AnyChar, Set, Star, AnyDirs, AnyRest };
  Kind kind = Kind::Char;
  bool negated = false;            // Set
  char32_t ch = 0;                 // Char
  std::vector<char32_t> ranges{};  // Set: inclusive [first, last] pairs
};
using Kind = Token::Kind;

// Reads the code point at s[pos] and moves pos past it. A byte that does not start a well-formed UTF-8
// sequence stands for itself, mapped above the Unicode range so that it never equals a real character and
// a stray byte in a label can still be matched by `?` or `*`.
char32_t nextCodePoint(std::string_view s, std::size_t& pos) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char lead = byte(pos);
  std::size_t length = lead < 0x80                    ? 1
                       : lead >= 0xc2 && lead <= 0xdf ? 2
                       : lead >= 0xe0 && lead <= 0xef ? 3
                       : lead >= 0xf0 && lead <= 0xf4 ? 4
                                                      : 0;
  if (length == 1) return static_cast<char32_t>(s[pos++]);
  bool wellFormed = length != 0 && pos + length <= s.size();
  for (std::size_t i = 1; wellFormed && i < length; ++i) wellFormed = (byte(pos + i) & 0xc0) == 0x80;
  if (!wellFormed) return 0x110000 + byte(pos++);
  char32_t cp = lead & (0x7f >> length);
  for (std::size_t i = 1; i < length; ++i) cp = (cp << 6) | (byte(pos + i) & 0x3f);
  pos += length;
  return cp;
}

Error patternError(std::string_view pattern, const std::string& what) {
  return fail("invalid glob pattern \"" + std::string(pattern) + "\": " + what);
}

// Reads one set member, honouring a backslash escape.
Result<char32_t> setMember(std::string_view pattern, std::size_t& pos) {
  if (pattern[pos] == '\\') {
    ++pos;
    if (pos >= pattern.size()) return patternError(pattern, "unclosed character set");
  }
  return nextCodePoint(pattern, pos);
}

// `pos` is just past the "[". On success it is just past the closing "]".
Result<Token> parseSet(std::string_view pattern, std::size_t& pos) {
  Token token{Kind::Set};
  if (pos < pattern.size() && (pattern[pos] == '!' || pattern[pos] == '^')) {
    token.negated = true;
    ++pos;
  }
  // A "]" right after the opening (and negation) is a member, as in "[]]" and "[!]]".
  bool first = true;
  while (true) {
    if (pos >= pattern.size()) return patternError(pattern, "unclosed character set");
    if (pattern[pos] == ']' && !first) {
      ++pos;
      return token;
    }
    first = false;
    // Written out rather than with TRY: with TRY here g++ 12 compiled the matcher in this file so that
    // every page call's policy check (bench/policy_bench) took 12 % longer.
    auto low = setMember(pattern, pos);
    if (!low) return low.error();
    char32_t high = *low;
    if (pos + 1 < pattern.size() && pattern[pos] == '-' && pattern[pos + 1] != ']') {
      ++pos;
      auto last = setMember(pattern, pos);
      if (!last) return last.error();
      if (*last < *low) return patternError(pattern, "character range out of order");
      high = *last;
    }
    token.ranges.push_back(*low);
    token.ranges.push_back(high);
  }
}

bool inSet(const Token& token, char32_t cp) {
  bool found = false;
  for (std::size_t i = 0; i + 1 < token.ranges.size() && !found; i += 2) {
    found = cp >= token.ranges[i] && cp <= token.ranges[i + 1];
  }
  return found != token.negated;
}

// Active states of the matcher: bit 2*i is "before token i", bit 2*i+1 is "inside the `**/` of token i"
// (part-way through a component), bit 2*T is "matched everything". Small patterns use inline storage.
class StateSet {
 public:
  explicit StateSet(std::size_t states) : count_((states + 63) / 64) {
    if (count_ > inline_.size()) heap_.resize(count_);
  }
  std::span<std::uint64_t> words() {
    return heap_.empty() ? std::span<std::uint64_t>(inline_.data(), count_) : std::span<std::uint64_t>(heap_);
  }
  void clear() {
    for (auto& w : words()) w = 0;
  }
  bool test(std::size_t bit) { return (words()[bit / 64] >> (bit % 64)) & 1; }
  bool set(std::size_t bit) {  // true when newly set
    auto& w = words()[bit / 64];
    std::uint64_t mask = std::uint64_t{1} << (bit % 64);
    bool fresh = (w & mask) == 0;
    w |= mask;
    return fresh;
  }
  bool empty() {
    for (auto w : words())
      if (w != 0) return false;
    return true;
  }

 private:
  std::size_t count_;
  std::array<std::uint64_t, 4> inline_{};
  std::vector<std::uint64_t> heap_;
};

class Matcher {
 public:
  Matcher(const std::vector<Token>& tokens, const GlobOptions& options)
      : tokens_(tokens),
        path_(options.mode == GlobMode::Path),
        dotRule_(path_ && options.requireLiteralLeadingDot) {}

  bool run(std::string_view text) {
    std::size_t states = 2 * tokens_.size() + 1;
    StateSet current(states);
    StateSet next(states);
    enter(current, 0);
    std::size_t pos = 0;
    while (pos < text.size()) {
      bool componentStart = path_ && (pos == 0 || text[pos - 1] == '/');
      char32_t cp = nextCodePoint(text, pos);
      next.clear();
      auto words = current.words();
      for (std::size_t w = 0; w < words.size(); ++w) {
        for (std::uint64_t bits = words[w]; bits != 0; bits &= bits - 1) {
          step(next, w * 64 + static_cast<std::size_t>(std::countr_zero(bits)), cp, componentStart);
        }
      }
      if (next.empty()) return false;
      std::swap(current, next);
    }
    return current.test(2 * tokens_.size());
  }

 private:
  // Whether a wildcard (`?`, `*`, a set, `**`) may consume this character.
  bool wildcardTakes(char32_t cp, bool componentStart) const {
    if (path_ && cp == '/') return false;
    return !(dotRule_ && componentStart && cp == '.');
  }

  // Adds "before token i" and everything reachable from it without consuming a character.
  void enter(StateSet& set, std::size_t i) {
    while (set.set(2 * i) && i < tokens_.size()) {
      Kind kind = tokens_[i].kind;
      if (kind != Kind::Star && kind != Kind::AnyDirs && kind != Kind::AnyRest) return;
      ++i;
    }
  }

  void step(StateSet& next, std::size_t state, char32_t cp, bool componentStart) {
    std::size_t i = state / 2;
    if (i == tokens_.size()) return;
    const Token& token = tokens_[i];
    bool inside = state % 2 == 1;
    switch (token.kind) {
      case Kind::Char:
        if (cp == token.ch) enter(next, i + 1);
        return;
      case Kind::AnyChar:
        if (wildcardTakes(cp, componentStart)) enter(next, i + 1);
        return;
      case Kind::Set:
        if (wildcardTakes(cp, componentStart) && inSet(token, cp)) enter(next, i + 1);
        return;
      case Kind::Star:
        if (wildcardTakes(cp, componentStart)) enter(next, i);
        return;
      case Kind::AnyDirs:
        // Whole components, each ended by "/": a "/" returns to the component boundary.
        if (cp == '/') {
          enter(next, i);
        } else if (inside || !(dotRule_ && cp == '.')) {
          next.set(2 * i + 1);
        }
        return;
      case Kind::AnyRest:
        if (cp == '/' || !(dotRule_ && componentStart && cp == '.')) enter(next, i);
        return;
    }
  }

  const std::vector<Token>& tokens_;
  bool path_;
  bool dotRule_;
};

}  // namespace

struct GlobPattern::Compiled {
  std::string text;
  GlobOptions options;
  std::vector<Token> tokens;
  bool literal = false;  // no wildcard at all: matching is a plain comparison with literalText
  std::string literalText;
};

Result<GlobPattern> GlobPattern::compile(std::string_view pattern, GlobOptions options) {
  auto glob = std::make_shared<Compiled>();
  glob->text = std::string(pattern);
  glob->options = options;
  bool path = options.mode == GlobMode::Path;
  bool literal = true;
  std::size_t pos = 0;
  while (pos < pattern.size()) {
    std::size_t start = pos;
    char c = pattern[pos];
    if (c == '*') {
      while (pos < pattern.size() && pattern[pos] == '*') ++pos;
      literal = false;
      if (!path || pos - start == 1) {
        glob->tokens.push_back(Token{Kind::Star});
        continue;
      }
      bool wholeComponent = pos - start == 2 && (start == 0 || pattern[start - 1] == '/') &&
                            (pos == pattern.size() || pattern[pos] == '/');
      if (!wholeComponent) return patternError(pattern, "`**` must be a whole path component");
      if (pos == pattern.size()) {
        glob->tokens.push_back(Token{Kind::AnyRest});
      } else {
        ++pos;  // the "/" belongs to the `**/` token
        glob->tokens.push_back(Token{Kind::AnyDirs});
      }
    } else if (c == '?') {
      ++pos;
      literal = false;
      glob->tokens.push_back(Token{Kind::AnyChar});
    } else if (c == '[') {
      ++pos;
      literal = false;
      auto set = TRY(parseSet(pattern, pos));
      glob->tokens.push_back(std::move(set));
    } else {
      if (c == '\\') {
        ++pos;
        if (pos == pattern.size()) return patternError(pattern, "trailing backslash");
        start = pos;
      }
      Token token{Kind::Char};
      token.ch = nextCodePoint(pattern, pos);
      glob->tokens.push_back(token);
      glob->literalText.append(pattern.substr(start, pos - start));
    }
  }
  glob->literal = literal;
  if (!literal) glob->literalText.clear();
  return GlobPattern(std::move(glob));
}

bool GlobPattern::matches(std::string_view text) const {
  if (compiled_->literal) return text == compiled_->literalText;
  return Matcher(compiled_->tokens, compiled_->options).run(text);
}

const std::string& GlobPattern::text() const {
  return compiled_->text;
}

}  // namespace halvex::base
