// The built-in window service: the registration record of "window".
#pragma once

#include "host/window_host.h"
#include "services/service_record.h"

namespace halvex::window {

// The "window" service, acting on the windows of `host`, which must outlive the application (none: no
// windows, for a record that is never registered). Its page script (drag regions) is one of the built-in
// scripts (ipc::builtInServicePageScripts). Main thread.
services::ServiceRecord serviceRecord(host::Host* host);

}  // namespace halvex::window
