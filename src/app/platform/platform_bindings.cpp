#include "app/platform/platform_bindings.h"

#include <string>

#include "halvex/build_settings.h"

namespace halvex::app {

services::ServiceBindings platformBindings(host::Host& host) {
  return {
      .host = &host,
      .notifier = notification::makeDesktopNotifier(
          {std::string(settings::kProductName), std::string(settings::kIdentifier)}),
      .launcher = opener::makeDesktopLauncher(),
      .baseDirectories = opener::desktopBaseDirectories(),
      .systemDirectories = path::xdgDirectories(),
      .dialogs = dialog::createPlatformPresenter(),
      // The updater asks the desktop for its proxies the way the web view does.
      .proxies = updater::createSystemProxyResolver(),
      .trustedCertificateFile = std::string(settings::kTrustedCert),
  };
}

}  // namespace halvex::app
