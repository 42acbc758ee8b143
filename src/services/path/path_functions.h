// The path service's pure functions: text operations on "/"-separated paths, touching no file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace halvex::path {

// "." segments dropped, ".." segments resolved against the one before (never above the root; kept at the
// start of a relative path), repeated and trailing separators removed. The empty path becomes ".".
std::string normalize(std::string_view path);
// The non-empty parts joined with "/", then normalised; an absolute part does not restart the path.
std::string join(const std::vector<std::string>& parts);
// The parts resolved from the right until one is absolute, against `currentDirectory` when none is, then
// normalised: always absolute.
std::string resolve(const std::vector<std::string>& parts, std::string_view currentDirectory);
// The path without its last component: "/a/b" -> "/a", "a" -> ".", "/a" -> "/". The root has none.
Result<std::string> dirname(std::string_view path);
// The extension of the last component without its dot: "a/b.tar.gz" -> "gz". A name without one (or a
// dot file such as ".profile") has none.
Result<std::string> extname(std::string_view path);
// The last component; without `ext` when it ends with it (and is more than it). The root has none.
Result<std::string> basename(std::string_view path, const std::optional<std::string>& ext);
bool isAbsolute(std::string_view path);

}  // namespace halvex::path
