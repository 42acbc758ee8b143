/*
 * Compares the parsed origins of the two addresses and words the question from the devices
 * requested; a failed parse of either address refuses.
 */
#include "host/media_permission.h"

#include "url/url.h"

namespace halvex::host {

std::optional<std::string> mediaPermissionPrompt(std::string_view committedUrl, std::string_view serviceUrl,
                                                 MediaDevices devices) {
  Result<url::Url> page = url::parse(committedUrl);
  Result<url::Url> service = url::parse(serviceUrl);
  // Opaque origins (data:, about:blank, a sandboxed document's) are never the service's.
  if (!page || !service || !url::sameOrigin(*page, *service)) return std::nullopt;
  const char* what = devices.audio && devices.video ? "your camera and microphone"
                     : devices.video                ? "your camera"
                                                    : "your microphone";
  return page->origin() + " wants to use " + what + ".";
}

}  // namespace halvex::host
