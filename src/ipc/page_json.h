// Parsing JSON that comes from the page. Pure; any thread.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "base/result.h"

namespace halvex::ipc {

// Nesting deeper than this is refused before parsing, so no JSON value from the page can exhaust the
// stack later (serialising and destroying values recurse).
inline constexpr int kMaxJsonDepth = 128;

// The parser's message on failure, "recursion limit exceeded" past kMaxJsonDepth.
Result<nlohmann::json> parsePageJson(std::string_view text);
bool exceedsJsonDepth(std::string_view text);
// The readable part of a nlohmann exception message (without its "[json.exception...] " id).
std::string parserMessage(const char* what);

}  // namespace halvex::ipc
