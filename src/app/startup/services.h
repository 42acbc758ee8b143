// The six services of this program, in their fixed registration order: "notification", "opener",
// "halvex-push", "halvex-lock", "updater", "dialog".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/window_host.h"
#include "services/dialog/presenter.h"
#include "services/service_record.h"
#include "services/updater/feed/proxy.h"

namespace halvex::app {

// "halvex-push" and "halvex-lock" exist by name only: no page script, no command, no state. The updater's
// setup decodes its configuration section and keeps the updater state (updater::UpdaterState) in the
// application; `trustedCertificateFile` is the build's extra trusted certificate, empty in releases, and
// `proxies` the platform's proxy resolver (without one libcurl reads the proxy environment). The dialog
// service shows its dialogs through `dialogs`, the platform's binding; without one every dialog answers as
// if cancelled.
std::vector<services::ServiceRecord> applicationServices(
    const std::string& trustedCertificateFile, std::shared_ptr<dialog::Presenter> dialogs = nullptr,
    std::shared_ptr<const updater::ProxyResolver> proxies = nullptr);

// The built-in services, registered after the application's in this order: "path", "event", "window",
// "webview", "app", "resources", "image", "menu". Their page scripts are the built-in ones
// (ipc::builtInServicePageScripts), so their records carry none. The window service acts on the windows of
// `host`, which must outlive the application.
std::vector<services::ServiceRecord> builtInServices(host::Host& host);

}  // namespace halvex::app
