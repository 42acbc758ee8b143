#include "url/url_record.h"

#include "url/url.h"
#include "url/url_encode.h"

namespace halvex::url {

void UrlRecord::clear() {
  scheme.clear();
  username.clear();
  password.clear();
  host.clear();
  hasHost = false;
  port.reset();
  path.clear();
  opaquePath = false;
  query.clear();
  hasQuery = false;
  fragment.clear();
  hasFragment = false;
}

bool UrlRecord::special() const {
  return isSpecialScheme(scheme);
}

std::string_view UrlRecord::firstSegment() const {
  if (path.empty()) return {};
  const std::string_view rest = std::string_view(path).substr(1);
  return rest.substr(0, rest.find('/'));
}

void UrlRecord::shortenPath() {
  if (scheme == "file" && path.size() == 3 && path[0] == '/' && isWindowsDriveLetter(path.substr(1), true)) {
    return;
  }
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos) path.resize(slash);
}

bool isWindowsDriveLetter(std::string_view s, bool normalized) {
  return s.size() == 2 && isAsciiAlpha(s[0]) && (s[1] == ':' || (!normalized && s[1] == '|'));
}

bool startsWithWindowsDriveLetter(std::string_view s) {
  if (s.size() < 2 || !isWindowsDriveLetter(s.substr(0, 2), false)) return false;
  if (s.size() == 2) return true;
  const char c = s[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

}  // namespace halvex::url
