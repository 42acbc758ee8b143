// Text received from a page, made fit for a line of the process's own log.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace halvex::ipc {

// A quoted, escaped prefix of `text`: at most `maxBytes` bytes of it, cut at a character boundary, written
// as a JSON string in ASCII only (control characters, quotes and everything outside ASCII escaped, invalid
// UTF-8 shown as U+FFFD), followed by " (cut, N bytes in all)" when the text was cut. The result is never
// longer than a few times `maxBytes`, whatever the page sent, and cannot break the line or drive a terminal.
std::string quotedPrefix(std::string_view text, std::size_t maxBytes);

}  // namespace halvex::ipc
