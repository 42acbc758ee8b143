// The question the update task asks before it installs a release: "Update Halvex".
#pragma once

#include <string_view>

#include "services/dialog/message.h"

namespace halvex::app::update {

inline constexpr std::string_view kInstallButton = "Install and restart";
inline constexpr std::string_view kLaterButton = "Later";

// An informational message dialog titled "Update Halvex" with the buttons "Install and restart" (the
// confirming one, pressed by Return) and "Later" (pressed by Escape and the close button), attached to the
// main window.
dialog::MessageRequest updatePrompt(std::string_view version, std::string_view currentVersion);

}  // namespace halvex::app::update
