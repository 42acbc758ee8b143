// The opener: addresses and files handed to their default application: the service's registration record.
#pragma once

#include "services/service_record.h"

namespace halvex::opener {

// The "opener" service: its page script and its commands, opening through this build's desktop binding.
// Its setup reads the service's settings and gives the commands the runtime and their calls' scope.
// Call on the main thread, once, at start-up.
services::ServiceRecord serviceRecord();

}  // namespace halvex::opener
