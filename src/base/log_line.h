// Text from another program, made fit for one line of our log.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace halvex::base {

// The first line of `text` that holds more than blanks, without surrounding blanks, control characters
// shown as "?", cut to `cap` bytes.
std::string firstLogLine(std::string_view text, std::size_t cap);

}  // namespace halvex::base
