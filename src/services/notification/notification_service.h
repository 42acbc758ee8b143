// Notifications shown through the desktop notification service: the service's registration record.
#pragma once

#include "services/service_record.h"

namespace halvex::notification {

// The "notification" service: its page script and its commands, delivering through this build's desktop
// binding. Its setup gives the commands the product name, the application identifier and the runtime.
// Call on the main thread, once, at start-up.
services::ServiceRecord serviceRecord();

}  // namespace halvex::notification
