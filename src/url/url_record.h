// The URL record the parser works on: one plain string per component. Internal to the URL library;
// `Url` stores the serialised form and converts to and from this record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace halvex::url {

struct UrlRecord {
  std::string scheme;
  std::string username;
  std::string password;
  std::string host;  // serialised (IPv6 in brackets); meaningful only when hasHost
  bool hasHost = false;
  std::optional<uint16_t> port;
  // A path list is kept serialised: every segment preceded by "/" ("" is the empty list, "/" the list
  // [""]). An opaque path is the string itself.
  std::string path;
  bool opaquePath = false;
  std::string query;
  bool hasQuery = false;
  std::string fragment;
  bool hasFragment = false;

  // Empties every field but keeps the strings' capacity, so a reused record parses without allocating.
  void clear();

  bool special() const;
  bool includesCredentials() const { return !username.empty() || !password.empty(); }
  // The first path segment ("C:" for "/C:/x"); empty when the list is empty.
  std::string_view firstSegment() const;
  // Removes the last segment, except a lone normalised drive letter of a file URL.
  void shortenPath();
};

// "C:" or "c|" style: an ASCII letter then ":" or "|" (normalised: only ":").
bool isWindowsDriveLetter(std::string_view s, bool normalized);
// True when `s` begins with a drive letter that is the whole of `s` or followed by "/", "\", "?" or "#".
bool startsWithWindowsDriveLetter(std::string_view s);

}  // namespace halvex::url
