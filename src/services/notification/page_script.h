// The notification service's page script: notification.js in this folder, embedded at build time.
#pragma once

#include <string>
#include <string_view>

namespace halvex::notification {

// The text of {name}.js in this folder; empty when there is no such script.
std::string_view embeddedScript(std::string_view name);

// The script as every page receives it: it stands in for the page's `Notification` interface.
std::string pageScript();

// The service's module of the page library, `__BRIDGE__.notification` (notification_module.js).
std::string moduleScript();

}  // namespace halvex::notification
