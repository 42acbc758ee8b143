#include "app/startup/services.h"

#include <memory>

#include "app/startup/application.h"
#include "services/dialog/dialog_service.h"
#include "services/notification/notification_service.h"
#include "services/opener/opener_service.h"
#include "services/updater/state.h"

namespace halvex::app {

namespace {

ServiceRecord nameOnly(std::string name) {
  ServiceRecord record;
  record.name = std::move(name);
  return record;
}

ServiceRecord updaterService(const std::string& trustedCertificateFile) {
  ServiceRecord record;
  record.name = "updater";
  record.setup = [trustedCertificateFile](Application& app, const nlohmann::json* config) -> Result<void> {
    auto state = updater::loadUpdaterState(config, trustedCertificateFile);
    if (!state) return state.error();
    app.manage(std::make_shared<updater::UpdaterState>(std::move(state).value()));
    return {};
  };
  return record;
}

}  // namespace

std::vector<ServiceRecord> applicationServices(const std::string& trustedCertificateFile) {
  std::vector<ServiceRecord> services;
  services.push_back(notification::serviceRecord());
  services.push_back(opener::serviceRecord());
  services.push_back(nameOnly("halvex-push"));
  services.push_back(nameOnly("halvex-lock"));
  services.push_back(updaterService(trustedCertificateFile));
  services.push_back(dialog::serviceRecord());
  return services;
}

}  // namespace halvex::app
