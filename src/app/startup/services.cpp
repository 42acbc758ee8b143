#include "app/startup/services.h"

#include "services/dialog/dialog_service.h"
#include "services/notification/notification_service.h"
#include "services/opener/opener_service.h"
#include "services/updater/updater_service.h"

namespace halvex::app {
namespace {

services::ServiceRecord nameOnly(std::string name) {
  services::ServiceRecord record;
  record.name = std::move(name);
  return record;
}

}  // namespace

std::vector<services::ServiceRecord> applicationServices(const std::string& trustedCertificateFile,
                                                         std::shared_ptr<dialog::Presenter> dialogs) {
  std::vector<services::ServiceRecord> records;
  records.push_back(notification::serviceRecord());
  records.push_back(opener::serviceRecord());
  records.push_back(nameOnly("halvex-push"));
  records.push_back(nameOnly("halvex-lock"));
  records.push_back(updater::serviceRecord(trustedCertificateFile));
  records.push_back(dialog::serviceRecord(std::move(dialogs)));
  return records;
}

}  // namespace halvex::app
