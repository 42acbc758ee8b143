// Paths as the opener checks and hands them on: made absolute and normalised, and written as file URIs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace halvex::opener {

// `path` made absolute against `currentDirectory` (an absolute path) and normalised: "." segments dropped,
// ".." segments resolved against the segment before them (never above the root), repeated and trailing
// separators removed. Purely textual: symbolic links are not followed.
std::string absoluteNormalPath(std::string_view path, std::string_view currentDirectory);

// The same against the process's current directory; fails with the system's text when it cannot be read.
Result<std::string> absoluteNormalPath(std::string_view path);

// "file://" and the absolute path, every byte outside the characters a URI path may hold percent-encoded.
// Fails, with "Failed to convert path to file:// url", for a path that is not absolute or holds a NUL.
Result<std::string> fileUri(std::string_view absolutePath);

// The directory that holds `absolutePath` (absolute and normalised); none for the root, which has no parent.
std::optional<std::string> parentDirectory(std::string_view absolutePath);

}  // namespace halvex::opener
