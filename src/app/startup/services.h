// The six services of this program, in their fixed registration order: "notification", "opener",
// "halvex-push", "halvex-lock", "updater", "dialog".
#pragma once

#include <string>
#include <vector>

#include "services/service_record.h"

namespace halvex::app {

// "halvex-push" and "halvex-lock" exist by name only: no page script, no command, no state. The updater's
// setup decodes its configuration section and keeps the updater state (updater::UpdaterState) in the
// application; `trustedCertificateFile` is the build's extra trusted certificate, empty in releases.
std::vector<services::ServiceRecord> applicationServices(const std::string& trustedCertificateFile);

}  // namespace halvex::app
