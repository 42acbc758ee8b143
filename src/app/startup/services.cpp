#include "app/startup/services.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

#include "app/config/app_config.h"
#include "app/startup/application.h"
#include "app/startup/runtime.h"
#include "services/dialog/dialog_service.h"
#include "services/notification/notification_service.h"
#include "services/opener/opener_service.h"
#include "services/updater/commands.h"
#include "services/updater/install_directories.h"
#include "services/updater/state.h"
#include "services/updater/target.h"

namespace halvex::app {

namespace {

ServiceRecord nameOnly(std::string name) {
  ServiceRecord record;
  record.name = std::move(name);
  return record;
}

// The updater's commands are made before the application exists, so the state its setup hook decodes
// reaches them through this holder.
class UpdaterStateHolder {
 public:
  void set(std::shared_ptr<const updater::UpdaterState> state) {
    std::lock_guard lock(mutex_);
    state_ = std::move(state);
  }
  std::shared_ptr<const updater::UpdaterState> get() const {
    std::lock_guard lock(mutex_);
    return state_;
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const updater::UpdaterState> state_;
};

std::filesystem::path runningExecutable() {
  std::error_code ignored;
  return std::filesystem::read_symlink("/proc/self/exe", ignored);
}

ServiceRecord updaterService(const std::string& trustedCertificateFile) {
  auto holder = std::make_shared<UpdaterStateHolder>();
  ServiceRecord record;
  record.name = "updater";
  // The version constant always parses; had it not, the context build would already have stopped the program.
  auto package = buildPackageDetails();
  const std::filesystem::path executable = runningExecutable();
  record.commands = updater::commandTable(updater::CommandEnvironment{
      .state = [holder] { return holder->get(); },
      .currentVersion = package ? package->version : base::Version{},
      .executable = executable,
      .spawn = [](std::function<void()> task) { spawnDetached(std::move(task)); },
  });
  record.setup = [holder, trustedCertificateFile, executable](Application& app,
                                                              const nlohmann::json* config) -> Result<void> {
    // An install killed half-way left its directories beside the bundle; removing them may take a while.
    spawnDetached([executable] {
      if (auto bundle = updater::bundlePathFor(executable)) updater::removeInstallLeftoversBeside(*bundle);
    });
    auto state = updater::loadUpdaterState(config, trustedCertificateFile);
    if (!state) return state.error();
    auto shared = std::make_shared<updater::UpdaterState>(std::move(state).value());
    holder->set(shared);
    app.manage(std::move(shared));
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
