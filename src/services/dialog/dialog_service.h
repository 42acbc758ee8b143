// Native message and file dialogs: the service's registration record.
#pragma once

#include "services/service_record.h"

namespace halvex::dialog {

// The "dialog" service: its page script and its commands. Call on the main thread, once, at start-up.
services::ServiceRecord serviceRecord();

}  // namespace halvex::dialog
