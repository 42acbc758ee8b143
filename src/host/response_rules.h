// Rules the web view applies to what servers send, kept apart from the toolkit so they are tested headless.
#pragma once

#include <string>
#include <string_view>

namespace halvex::host {

// True when a Content-Disposition value asks for a download ("attachment", in any case, with or without
// parameters), even of a type the web view could show.
bool isAttachmentDisposition(std::string_view value);

// The host a trusted certificate is bound to, from a service host with an optional port:
// "127.0.0.1:8443" → "127.0.0.1", "[::1]:8443" → "::1". The trust exception names the host alone.
std::string certificateHost(std::string_view hostAndPort);

}  // namespace halvex::host
