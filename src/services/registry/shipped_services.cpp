/*
 * Builds the full list of services by asking each service's own factory for its record and handing
 * it the platform bindings it needs. The order of the calls is the registration order, so it
 * decides the order in which page scripts are injected and setups run. Missing bindings do not
 * shorten the list, as each record is added unconditionally.
 */
#include "services/registry/shipped_services.h"

#include "services/app/app_service.h"
#include "services/dialog/dialog_service.h"
#include "services/event/event_service.h"
#include "services/image/image_service.h"
#include "services/menu/menu_service.h"
#include "services/notification/notification_service.h"
#include "services/opener/opener_service.h"
#include "services/path/path_service.h"
#include "services/resources/resources_service.h"
#include "services/updater/updater_service.h"
#include "services/webview/webview_service.h"
#include "services/window/window_service.h"

namespace halvex::services {
namespace {

// Every field but the name keeps its default, so the record offers no commands and no setup.
ServiceRecord nameOnly(std::string name) {
  ServiceRecord record;
  record.name = std::move(name);
  return record;
}

}  // namespace

std::vector<ServiceRecord> shippedServices(const ServiceBindings& bindings) {
  std::vector<ServiceRecord> records;
  // Must stay first: a test reads the notification script from the front of the list.
  records.push_back(notification::serviceRecord(bindings.notifier));
  records.push_back(opener::serviceRecord(bindings.launcher, bindings.baseDirectories));
  records.push_back(nameOnly("halvex-push"));
  records.push_back(nameOnly("halvex-lock"));
  records.push_back(updater::serviceRecord(bindings.trustedCertificateFile, bindings.proxies));
  records.push_back(dialog::serviceRecord(bindings.dialogs));
  // The lookup is copied into the service, so `bindings` need not outlive this call for it.
  records.push_back(path::serviceRecord(bindings.systemDirectories));
  records.push_back(event::serviceRecord());
  records.push_back(window::serviceRecord(bindings.host));
  records.push_back(webview::serviceRecord());
  records.push_back(app_info::serviceRecord());
  records.push_back(image::serviceRecord());
  records.push_back(resources::serviceRecord());
  records.push_back(menu::serviceRecord());
  return records;
}

}  // namespace halvex::services
