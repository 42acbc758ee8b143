// The update protocol as a service: its registration record.
#pragma once

#include <string>

#include "services/service_record.h"

namespace halvex::updater {

// The "updater" service: no page script; its page commands; a setup that decodes its configuration section
// and keeps the updater state (UpdaterState) in the context's store, where the update flow reads it.
// `trustedCertificateFile` is the build's extra trusted certificate, empty in releases. Call on the main
// thread, once, at start-up.
services::ServiceRecord serviceRecord(std::string trustedCertificateFile);

}  // namespace halvex::updater
