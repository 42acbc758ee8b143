// UTF-8 checks for text that arrives from the page.
#pragma once

#include <string>
#include <string_view>

namespace halvex::ipc {

bool isValidUtf8(std::string_view text);
// `text` with every invalid sequence replaced by U+FFFD (one replacement per maximal invalid subpart).
std::string toValidUtf8(std::string_view text);

}  // namespace halvex::ipc
