// The built-in event service: the registration record of "event".
#pragma once

#include "services/service_record.h"

namespace halvex::event {

// The "event" service: its commands, and its native operations (Events), which its setup keeps in the
// application's state for the window host and other native code. Its page script is one of the built-in
// scripts (ipc::builtInServicePageScripts). Call on the main thread, once, at start-up.
services::ServiceRecord serviceRecord();

}  // namespace halvex::event
