// Notifications shown through the desktop notification service: the service's registration record.
#pragma once

#include <memory>

#include "services/notification/desktop_notifier.h"
#include "services/service_record.h"

namespace halvex::notification {

// The "notification" service: its page script and its commands, delivering through `notifier`, the
// platform's binding, which must be given for a record the application registers. Its setup gives the
// commands the product name and the runtime. Call on the main thread, once, at start-up.
services::ServiceRecord serviceRecord(std::shared_ptr<DesktopNotifier> notifier);

}  // namespace halvex::notification
