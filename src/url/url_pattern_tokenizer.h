// The URL pattern tokenizer: splits a pattern string into tokens ("{", "}", ":name", "(regexp)", "*",
// modifiers, plain and escaped characters). Pure function; safe from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace halvex::url::pattern_internal {

enum class TokenType {
  Open,
  Close,
  Regexp,
  Name,
  Char,
  EscapedChar,
  OtherModifier,
  Asterisk,
  End,
  InvalidChar
};

struct Token {
  TokenType type = TokenType::End;
  size_t index = 0;      // code-point offset of the token in the input
  std::u32string value;  // the token's text without its syntax ("name" for ":name", "x" for "\x")
};

// Strict: any malformed token fails the whole string (pattern strings). Lenient: malformed pieces become
// InvalidChar tokens (the constructor string parser, which only looks for separators).
enum class TokenizePolicy { Strict, Lenient };

// The list always ends with an End token.
Result<std::vector<Token>> tokenize(std::u32string_view input, TokenizePolicy policy);

}  // namespace halvex::url::pattern_internal
