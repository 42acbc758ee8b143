/*
 * Assembles the service records in two lists, the application's own and the built-in ones. The
 * order of the push_back calls is the order of the returned list. Two records are made here from a
 * name alone; the others come from their service's own serviceRecord(). What a service needs from
 * outside goes in through that call: the certificate file and proxy resolver to the updater, the
 * presenter to the dialog service and the host to the window service.
 */
#include "app/startup/services.h"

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

namespace halvex::app {
namespace {

// Sets the name and leaves the other fields at their defaults, so the record registers a service
// that has no setup to run.
services::ServiceRecord nameOnly(std::string name) {
  services::ServiceRecord record;
  record.name = std::move(name);
  return record;
}

}  // namespace

std::vector<services::ServiceRecord> applicationServices(
    const std::string& trustedCertificateFile, std::shared_ptr<dialog::Presenter> dialogs,
    std::shared_ptr<const updater::ProxyResolver> proxies) {
  std::vector<services::ServiceRecord> records;
  records.push_back(notification::serviceRecord());
  records.push_back(opener::serviceRecord());
  records.push_back(nameOnly("halvex-push"));
  records.push_back(nameOnly("halvex-lock"));
  records.push_back(updater::serviceRecord(trustedCertificateFile, std::move(proxies)));
  records.push_back(dialog::serviceRecord(std::move(dialogs)));
  return records;
}

std::vector<services::ServiceRecord> builtInServices(host::Host& host) {
  std::vector<services::ServiceRecord> records;
  records.push_back(path::serviceRecord());
  records.push_back(event::serviceRecord());
  records.push_back(window::serviceRecord(host));
  records.push_back(webview::serviceRecord());
  records.push_back(app_info::serviceRecord());
  records.push_back(resources::serviceRecord());
  records.push_back(image::serviceRecord());
  records.push_back(menu::serviceRecord());
  return records;
}

}  // namespace halvex::app
