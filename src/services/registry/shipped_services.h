// The services this program ships, in their fixed registration order: the one list that the application
// registers and that the capability policy's catalogue and grants and the page library are derived from.
//
// The build generates the list from the services' own declarations (halvex_service() in each folder's
// CMakeLists.txt, services/registry/service_declarations.cmake), so a new service is its folder.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/window_host.h"
#include "services/dialog/presenter.h"
#include "services/notification/desktop_notifier.h"
#include "services/opener/desktop_launcher.h"
#include "services/path/base_directory.h"
#include "services/service_record.h"
#include "services/updater/feed/proxy.h"

namespace halvex::services {

// What the services are built with that is not theirs to choose: the platform's bindings, which only the
// executable assembles, and the build's extra trusted certificate. A record's name, manifest and page
// scripts do not depend on them, so the policy and the page library read records built without any; the
// application registers records built with all of them.
struct ServiceBindings {
  // The windows the window service acts on; the host must outlive the application. None: no windows.
  host::Host* host = nullptr;
  std::shared_ptr<notification::DesktopNotifier> notifier = {};
  std::shared_ptr<opener::DesktopLauncher> launcher = {};
  opener::BaseDirectories baseDirectories = {};
  path::SystemDirectories systemDirectories = {};
  // None: every dialog answers as if cancelled.
  std::shared_ptr<dialog::Presenter> dialogs = {};
  // None: libcurl reads the proxy environment.
  std::shared_ptr<const updater::ProxyResolver> proxies = {};
  // The build's extra trusted certificate for the updater, empty in releases.
  std::string trustedCertificateFile = {};
};

// In registration order, the ascending ORDER of the declarations: the application's services
// "notification", "opener", "halvex-push", "halvex-lock", "updater", "dialog", then the built-in ones
// "path", "event", "window", "webview", "app", "image", "resources", "menu" (the order of the catalogue's
// "core:default" group), whose manifests are the "core:" families and whose page scripts are the
// bootstrap's own (ipc::builtInServicePageScripts), so their records carry none. "halvex-push" and
// "halvex-lock" exist by name only: no page script, no command, no state. The shipped surface
// (app/policy/shipped_surface.txt) states the order.
std::vector<ServiceRecord> shippedServices(const ServiceBindings& bindings = {});

}  // namespace halvex::services
