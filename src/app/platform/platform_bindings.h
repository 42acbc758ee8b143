// The platform's bindings of the services, as this build assembles them: the one place that links the
// services' GTK, GIO, GLib and libnotify bindings. Executables only; the services' own libraries link none.
#pragma once

#include "host/window_host.h"
#include "services/registry/shipped_services.h"

namespace halvex::app {

// Main thread. Every binding of the shipped services for the windows of `host`, which must outlive the
// application: notifications attributed to the build's product name and application identifier, the
// desktop's launcher and directories, GTK dialogs, the desktop's proxy settings, and the build's extra
// trusted certificate.
services::ServiceBindings platformBindings(host::Host& host);

}  // namespace halvex::app
