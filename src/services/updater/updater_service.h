// The update protocol as a service: its registration record.
#pragma once

#include <memory>
#include <string>

#include "services/service_record.h"
#include "services/updater/feed/proxy.h"

namespace halvex::updater {

// The "updater" service: no page script; its page commands; a setup that decodes its configuration section
// and keeps the updater state (UpdaterState) in the context's store, where the update flow reads it.
// `trustedCertificateFile` is the build's extra trusted certificate, empty in releases; `proxyResolver` is
// the platform's reading of the desktop's proxy settings (null: libcurl reads the proxy environment). Call
// on the main thread, once, at start-up.
services::ServiceRecord serviceRecord(std::string trustedCertificateFile,
                                      std::shared_ptr<const ProxyResolver> proxyResolver = nullptr);

}  // namespace halvex::updater
