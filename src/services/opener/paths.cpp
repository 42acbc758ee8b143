/*
 * Turns paths into absolute normal form, file URIs and parent directories by working on the text
 * alone. Symbolic links are not resolved and nothing need exist; only the current directory is
 * asked of the system, and only for a relative path.
 */
#include "services/opener/paths.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace halvex::opener {

// "../b/./c" with the current directory "/home/u" collects home and u, drops u, then adds b and c:
// "/home/b/c".
std::string absoluteNormalPath(std::string_view path, std::string_view currentDirectory) {
  std::vector<std::string_view> segments;
  auto walk = [&segments](std::string_view text) {
    while (!text.empty()) {
      std::size_t slash = text.find('/');
      std::string_view segment = text.substr(0, slash);
      text = slash == std::string_view::npos ? std::string_view() : text.substr(slash + 1);
      if (segment.empty() || segment == ".") continue;
      if (segment == "..") {
        // At the root there is nothing to drop, so "/../x" becomes "/x".
        if (!segments.empty()) segments.pop_back();
        continue;
      }
      segments.push_back(segment);
    }
  };
  if (!path.starts_with('/')) walk(currentDirectory);
  walk(path);
  std::string out;
  for (std::string_view segment : segments) {
    out += '/';
    out += segment;
  }
  return out.empty() ? "/" : out;
}

Result<std::string> absoluteNormalPath(std::string_view path) {
  if (path.starts_with('/')) return absoluteNormalPath(path, "/");
  std::error_code error;
  std::filesystem::path current = std::filesystem::current_path(error);
  if (error) return fail(error.message());
  return absoluteNormalPath(path, current.string());
}

Result<std::string> fileUri(std::string_view absolutePath) {
  if (!absolutePath.starts_with('/') || absolutePath.find('\0') != std::string_view::npos) {
    return fail("Failed to convert path to file:// url");
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  // Encodes byte by byte: a space becomes "%20", a literal '%' becomes "%25". The unsigned type
  // keeps `c >> 4` within 0 to 15 for bytes above 127.
  for (unsigned char c : absolutePath) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 std::string_view("/-._~!$&'()*+,;=:@").find(static_cast<char>(c)) != std::string_view::npos;
    if (plain) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 0xF];
    }
  }
  return uri;
}

// Expects normal form: "/a/b" gives "/a", "/a" gives "/", and the root has no parent.
std::optional<std::string> parentDirectory(std::string_view absolutePath) {
  if (absolutePath == "/" || !absolutePath.starts_with('/')) return std::nullopt;
  std::size_t slash = absolutePath.rfind('/');
  return slash == 0 ? std::string("/") : std::string(absolutePath.substr(0, slash));
}

}  // namespace halvex::opener
