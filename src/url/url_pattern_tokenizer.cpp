#include "url/url_pattern_tokenizer.h"

#include "url/url_pattern_text.h"

namespace halvex::url::pattern_internal {
namespace {

class Tokenizer {
 public:
  Tokenizer(std::u32string_view input, TokenizePolicy policy) : input_(input), policy_(policy) {}

  Result<std::vector<Token>> run() {
    while (index_ < input_.size()) {
      seekAndGetNextCodePoint(index_);
      const char32_t c = codePoint_;
      if (c == U'*') {
        addTokenWithDefaultPositionAndLength(TokenType::Asterisk);
      } else if (c == U'+' || c == U'?') {
        addTokenWithDefaultPositionAndLength(TokenType::OtherModifier);
      } else if (c == U'\\') {
        if (index_ == input_.size() - 1) {
          if (auto r = error(nextIndex_, index_, "a pattern cannot end with a backslash"); !r)
            return r.error();
          continue;
        }
        const size_t escapedIndex = nextIndex_;
        getNextCodePoint();
        addTokenWithDefaultLength(TokenType::EscapedChar, nextIndex_, escapedIndex);
      } else if (c == U'{') {
        addTokenWithDefaultPositionAndLength(TokenType::Open);
      } else if (c == U'}') {
        addTokenWithDefaultPositionAndLength(TokenType::Close);
      } else if (c == U':') {
        if (auto r = name(); !r) return r.error();
      } else if (c == U'(') {
        if (auto r = regexp(); !r) return r.error();
      } else {
        addTokenWithDefaultPositionAndLength(TokenType::Char);
      }
    }
    addTokenWithDefaultLength(TokenType::End, index_, index_);
    return std::move(tokens_);
  }

 private:
  Result<void> name() {
    size_t position = nextIndex_;
    const size_t start = position;
    while (position < input_.size()) {
      seekAndGetNextCodePoint(position);
      if (!isValidNameCodePoint(codePoint_, position == start)) break;
      position = nextIndex_;
    }
    if (position <= start) return error(start, index_, "a \":\" must be followed by a name");
    addTokenWithDefaultLength(TokenType::Name, position, start);
    return {};
  }

  Result<void> regexp() {
    size_t depth = 1;
    size_t position = nextIndex_;
    const size_t start = position;
    const char* problem = nullptr;
    while (position < input_.size()) {
      seekAndGetNextCodePoint(position);
      if (codePoint_ >= 0x80) {
        problem = "a regular expression group may hold only ASCII characters";
        break;
      }
      if (position == start && codePoint_ == U'?') {
        problem = "a regular expression group cannot start with \"?\"";
        break;
      }
      if (codePoint_ == U'\\') {
        if (position == input_.size() - 1) {
          problem = "a regular expression group cannot end with a backslash";
          break;
        }
        getNextCodePoint();
        if (codePoint_ >= 0x80) {
          problem = "a regular expression group may hold only ASCII characters";
          break;
        }
        position = nextIndex_;
        continue;
      }
      if (codePoint_ == U')') {
        if (--depth == 0) {
          position = nextIndex_;
          break;
        }
      } else if (codePoint_ == U'(') {
        ++depth;
        if (position == input_.size() - 1) {
          problem = "unbalanced \"(\" in a regular expression group";
          break;
        }
        const size_t temporary = nextIndex_;
        getNextCodePoint();
        if (codePoint_ != U'?') {
          problem = "capturing groups are not allowed inside a regular expression group; use \"(?:\"";
          break;
        }
        nextIndex_ = temporary;
      }
      position = nextIndex_;
    }
    if (problem == nullptr && depth != 0) problem = "unbalanced \"(\" in the pattern";
    if (problem == nullptr && position - start - 1 == 0) problem = "an empty regular expression group \"()\"";
    if (problem != nullptr) return error(start, index_, problem);
    addToken(TokenType::Regexp, position, start, position - start - 1);
    return {};
  }

  Result<void> error(size_t nextPosition, size_t valuePosition, const char* reason) {
    if (policy_ == TokenizePolicy::Strict) {
      return fail("invalid URL pattern at position " + std::to_string(valuePosition) + ": " + reason);
    }
    addTokenWithDefaultLength(TokenType::InvalidChar, nextPosition, valuePosition);
    return {};
  }

  void getNextCodePoint() { codePoint_ = input_[nextIndex_++]; }
  void seekAndGetNextCodePoint(size_t index) {
    nextIndex_ = index;
    getNextCodePoint();
  }

  void addToken(TokenType type, size_t nextPosition, size_t valuePosition, size_t valueLength) {
    tokens_.push_back(Token{type, index_, std::u32string(input_.substr(valuePosition, valueLength))});
    index_ = nextPosition;
  }
  void addTokenWithDefaultLength(TokenType type, size_t nextPosition, size_t valuePosition) {
    addToken(type, nextPosition, valuePosition, nextPosition - valuePosition);
  }
  void addTokenWithDefaultPositionAndLength(TokenType type) {
    addTokenWithDefaultLength(type, nextIndex_, index_);
  }

  std::u32string_view input_;
  TokenizePolicy policy_;
  std::vector<Token> tokens_;
  size_t index_ = 0;
  size_t nextIndex_ = 0;
  char32_t codePoint_ = 0;
};

}  // namespace

Result<std::vector<Token>> tokenize(std::u32string_view input, TokenizePolicy policy) {
  return Tokenizer(input, policy).run();
}

}  // namespace halvex::url::pattern_internal
