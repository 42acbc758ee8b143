/*
 * Measures bracket nesting with a flat scan before the parser builds anything, and turns parser
 * exceptions into failures.
 */
#include "ipc/page_json.h"

namespace halvex::ipc {
namespace {

// Deepest bracket nesting outside strings, stopping early once past `limit`.
int nestingDepth(std::string_view text, int limit) {
  int depth = 0;
  int deepest = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (c == '\\') {
        // Steps over the escaped character, so that an escaped quote does not end the string.
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > deepest) deepest = depth;
      // With a limit of 128 this returns 129 at the bracket that goes too deep, whatever follows.
      if (deepest > limit) return deepest;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

}  // namespace

std::string parserMessage(const char* what) {
  std::string message = what;
  if (!message.empty() && message.front() == '[') {
    // "[json.exception.parse_error.101] parse error" becomes "parse error"; without a closing
    // bracket and space the message stays whole.
    auto end = message.find("] ");
    if (end != std::string::npos) message.erase(0, end + 2);
  }
  return message;
}

bool exceedsJsonDepth(std::string_view text) {
  return nestingDepth(text, kMaxJsonDepth) > kMaxJsonDepth;
}

Result<nlohmann::json> parsePageJson(std::string_view text) {
  if (exceedsJsonDepth(text)) return fail("recursion limit exceeded");
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    return fail(parserMessage(e.what()));
  }
}

}  // namespace halvex::ipc
