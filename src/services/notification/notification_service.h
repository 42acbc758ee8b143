// Notifications shown through the desktop notification service: the service's registration record.
#pragma once

#include "services/service_record.h"

namespace halvex::notification {

// The "notification" service: its page script and its commands. Call on the main thread, once, at start-up.
services::ServiceRecord serviceRecord();

}  // namespace halvex::notification
