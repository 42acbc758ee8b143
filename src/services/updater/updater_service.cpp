#include "services/updater/updater_service.h"

#include <filesystem>
#include <memory>

#include "base/try.h"
#include "services/updater/bundle_path.h"
#include "services/updater/command_table.h"
#include "services/updater/feed/state.h"
#include "services/updater/install/install_directories.h"
#include "services/updater/page_script.h"

namespace halvex::updater {
namespace {

std::filesystem::path runningExecutable() {
  std::error_code ignored;
  return std::filesystem::read_symlink("/proc/self/exe", ignored);
}

}  // namespace

services::ServiceRecord serviceRecord(std::string trustedCertificateFile,
                                      std::shared_ptr<const ProxyResolver> proxyResolver) {
  // The commands are bound before the application exists; setup completes their environment. Setup runs on
  // the main thread before any command can be called, and commands run there too, so it needs no lock.
  auto commands = std::make_shared<CommandState>();
  // Until setup has run there is no state: check answers kStateUnavailable and nothing is spawned.
  commands->environment.state = [] { return std::shared_ptr<const UpdaterState>(); };

  const std::filesystem::path executable = runningExecutable();
  services::ServiceRecord record;
  record.name = std::string(kServiceName);
  record.commands = services::bindCommands(commandRows(), commands);
  record.permissions = permissions();
  record.pageModule = moduleScript();
  record.setup = [commands, executable, trustedCertificateFile = std::move(trustedCertificateFile),
                  proxyResolver =
                      std::move(proxyResolver)](services::ServiceContext& context) -> Result<void> {
    // An install killed half-way left its directories beside the bundle; removing them may take a while.
    context.spawn([executable] {
      if (auto bundle = bundlePathFor(executable)) removeInstallLeftoversBeside(*bundle);
    });
    auto loaded = TRY(loadUpdaterState(context.config, trustedCertificateFile, proxyResolver));
    auto state = std::make_shared<UpdaterState>(std::move(loaded));
    commands->environment = CommandEnvironment{
        .state = [state]() -> std::shared_ptr<const UpdaterState> { return state; },
        .currentVersion = context.package.version,
        .executable = executable,
        .spawn = context.spawn,
    };
    context.state.manage(std::move(state));
    return {};
  };
  return record;
}

}  // namespace halvex::updater
