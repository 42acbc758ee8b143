/*
 * Treats paths purely as text: each function splits, trims or joins strings and never asks the
 * file system, so symbolic links play no part in how ".." is resolved. join and resolve first
 * build one raw string and leave the clean-up to normalize, which works on the pieces from
 * segments. extname and basename share lastComponent, while dirname trims trailing separators
 * itself. The internal helpers return views into the caller's text, which must outlive them; the
 * public functions copy into new strings before returning.
 */
#include "services/path/path_functions.h"

namespace halvex::path {
namespace {

std::vector<std::string_view> segments(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start <= path.size()) {
    // Without a further separator, find gives npos, which is clamped to the length so that the
    // last piece is taken and the loop then ends. For "/a//b" the ends are 0, 2, 3 and 5; the
    // empty pieces at 0 and 3 are skipped.
    const std::size_t end = std::min(path.find('/', start), path.size());
    if (end > start) out.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// The last component, ignoring trailing separators; empty for the root and the empty path.
std::string_view lastComponent(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  // The trimming loop stops at one character, so "/" and "///" both arrive here as "/".
  if (path == "/") return {};
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool isAbsolute(std::string_view path) {
  return !path.empty() && path.front() == '/';
}

std::string normalize(std::string_view path) {
  const bool absolute = isAbsolute(path);
  std::vector<std::string_view> kept;
  for (std::string_view segment : segments(path)) {
    if (segment == ".") continue;
    if (segment == "..") {
      // A ".." removes the segment before it unless that is itself an unresolved "..". In
      // "a/../.." the first one removes "a" and the second finds nothing, so it is kept; in an
      // absolute path it would be dropped, as the root is its own parent.
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
      } else if (!absolute) {
        kept.push_back(segment);
      }
      continue;
    }
    kept.push_back(segment);
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out += '/';
    out += kept[i];
  }
  return out.empty() ? "." : out;
}

std::string join(const std::vector<std::string>& parts) {
  std::string joined;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  return normalize(joined);
}

std::string resolve(const std::vector<std::string>& parts, std::string_view currentDirectory) {
  std::string resolved;
  // Walking from the right lets the last absolute part win. For {"a", "/b", "c"} the text grows
  // from "c" to "/b/c", and the loop stops before "a".
  for (auto part = parts.rbegin(); part != parts.rend() && !isAbsolute(resolved); ++part) {
    if (part->empty()) continue;
    resolved = resolved.empty() ? *part : *part + "/" + resolved;
  }
  // `currentDirectory` is put in front unchecked, so the result is absolute only if the caller
  // passes an absolute one.
  if (!isAbsolute(resolved)) {
    resolved =
        resolved.empty() ? std::string(currentDirectory) : std::string(currentDirectory) + "/" + resolved;
  }
  return normalize(resolved);
}

Result<std::string> dirname(std::string_view path) {
  std::string_view trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.remove_suffix(1);
  if (trimmed.empty() || trimmed == "/")
    return fail("the path " + std::string(path) + " has no parent directory");
  const std::size_t slash = trimmed.rfind('/');
  if (slash == std::string_view::npos) return std::string(".");
  // Cutting "/a" at its separator would leave an empty text, which normalize would turn into "."
  // instead of the root.
  if (slash == 0) return std::string("/");
  return normalize(trimmed.substr(0, slash));
}

Result<std::string> extname(std::string_view path) {
  const std::string_view name = lastComponent(path);
  const std::size_t dot = name.rfind('.');
  // A dot counts only with text on both sides of it. In "archive.tar.gz" the last dot is at index
  // 11 of 14 characters, which leaves "gz".
  if (name.empty() || name == ".." || dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) {
    return fail("the path " + std::string(path) + " has no extension");
  }
  return std::string(name.substr(dot + 1));
}

Result<std::string> basename(std::string_view path, const std::optional<std::string>& ext) {
  std::string_view name = lastComponent(path);
  if (name.empty()) return fail("the path " + std::string(path) + " has no file name");
  // The strict size comparison keeps a name equal to `ext` whole, so ".txt" never becomes an empty
  // name. `ext` is matched literally, including its dot if it has one.
  if (ext && !ext->empty() && name.size() > ext->size() && name.ends_with(*ext)) {
    name.remove_suffix(ext->size());
  }
  return std::string(name);
}

}  // namespace halvex::path
