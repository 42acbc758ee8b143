// The opener: addresses and files handed to their default application: the service's registration record.
#pragma once

#include "services/service_record.h"

namespace halvex::opener {

// The "opener" service: its page script and its commands. Call on the main thread, once, at start-up.
services::ServiceRecord serviceRecord();

}  // namespace halvex::opener
