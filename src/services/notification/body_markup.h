// The notification body as the desktop's notification service is to read it.
//
// A freedesktop notification service that advertises the "body-markup" capability reads the body as
// markup: "AT&T <b>" would lose its ampersand and turn bold, and "<a href=...>" would become a link shown
// under the application's name. The page sends plain text, so where the body is read as markup its
// markup characters are escaped, and the user sees exactly the text that was sent. Pure; nothing throws.
#pragma once

#include <string>
#include <string_view>

namespace halvex::notification {

// The capability that makes a notification service read the body as markup.
inline constexpr std::string_view kBodyMarkupCapability = "body-markup";

// `body` with "&", "<" and ">" written as the entities every such service knows ("&amp;", "&lt;",
// "&gt;") when `readsMarkup`; unchanged otherwise.
std::string bodyForServer(std::string_view body, bool readsMarkup);

}  // namespace halvex::notification
