// How much the bridge takes from a page. The binding counts what a page sends against these caps before it
// copies anything; a request over a cap is refused whole and nothing of it is dispatched.
//
// Page calls carry command arguments: texts, small files, event payloads. Answers that flow the other way
// may be large and are parked and fetched (see channel.h), but nothing a page sends needs more than a few
// megabytes, and a cap far below the longest string a page script can hold (about 1 GiB) keeps one call
// from taking the process's memory.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "base/result.h"

namespace halvex::ipc {

// The body of a request on the "ipc" scheme.
inline constexpr std::size_t kMaxRequestBodyBytes = std::size_t{16} << 20;
// The path and headers of a request on the "ipc" scheme, together.
inline constexpr std::size_t kMaxRequestHeadBytes = std::size_t{64} << 10;
// A text posted to the "ipc" message handler. That path carries raw bytes as a JSON array of numbers, up to
// four characters per byte, and the headers inside the text: the same call fits both ways.
inline constexpr std::size_t kMaxPostedMessageBytes = 4 * kMaxRequestBodyBytes + kMaxRequestHeadBytes;

// The texts a page receives for a refused request.
std::string requestBodyTooLarge();
std::string requestHeadTooLarge();
std::string postedMessageTooLarge();

// Fills `buffer` with up to `size` bytes; returns how many, 0 at the end of the input, or a negative number
// when the input cannot be read.
using ReadSome = std::function<std::ptrdiff_t(char* buffer, std::size_t size)>;

// Reads the whole input if it holds at most `cap` bytes. Never asks `read` for more than one byte past the
// cap in all, and keeps nothing of an input that turns out larger: that fails with "request body is larger
// than {cap} bytes" (requestBodyTooLarge() for the body cap).
Result<std::string> readBounded(const ReadSome& read, std::size_t cap);

}  // namespace halvex::ipc
