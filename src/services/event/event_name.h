// The event name rule: which names the page and the native side may listen to and emit.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "base/result.h"

namespace halvex::event {

// True when every character of `name` (UTF-8) is a letter or digit of any script (Unicode's Alphabetic
// property, or a numeric category), or one of "-", "/", ":", "_". The empty name passes; a text that is
// not valid UTF-8 does not.
bool isValidEventName(std::string_view name);

// The decoder's message for a name that breaks the rule, as argument errors of page calls carry it.
inline constexpr std::string_view kInvalidNameMessage =
    "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";

// Decodes a page's `event` argument: a string that follows the rule.
Result<std::string> decodeEventName(const nlohmann::json& value);

// The native emit operations refuse a bad name with this error.
Error invalidNativeEventName(std::string_view name);

}  // namespace halvex::event
