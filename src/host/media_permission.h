// Whether a page may ask the user for the camera or the microphone, and what the user is asked.
//
// Only the workspace service's own pages may ask. The request is credited to the committed document (see
// committed_page.h): the web view's own address runs ahead to a navigation that has not committed, so a
// foreign page could ask and then start loading the service to borrow its name in the prompt.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace halvex::host {

struct MediaDevices {
  bool audio = false;
  bool video = false;
};

// The question put to the user ("https://work.example wants to use your camera."), or none when the request
// is refused without asking: the committed page (`committedUrl`, empty before the first commit) is not on
// the origin of `serviceUrl`, the address of the service's application page.
std::optional<std::string> mediaPermissionPrompt(std::string_view committedUrl, std::string_view serviceUrl,
                                                 MediaDevices devices);

}  // namespace halvex::host
