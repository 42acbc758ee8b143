// Host parsing and serialisation: domains (through UTS #46), IPv4 in all its forms, IPv6 and opaque
// hosts. Internal to the URL parser.
#pragma once

#include <string>
#include <string_view>

namespace halvex::url {

// The forbidden host code points of the URL standard.
bool isForbiddenHostCodePoint(char c);

// Parses `input` as the host of a URL and writes its serialisation to `out` (replacing what was there):
// a lower-case ASCII domain, a dotted IPv4 address, a bracketed compressed IPv6 address or, when
// `isOpaque` (the URL's scheme is not special), a percent-encoded opaque host. False on failure.
bool parseHost(std::string_view input, bool isOpaque, std::string& out);

// Domain to ASCII (UTS #46, non-transitional, without the strict STD3 and DNS length rules), followed by
// the forbidden domain code point check. `domain` is UTF-8. False on failure.
bool domainToAscii(std::string_view domain, std::string& out);

}  // namespace halvex::url
