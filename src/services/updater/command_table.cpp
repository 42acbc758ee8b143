#include "services/updater/command_table.h"

namespace halvex::updater {

using services::handledBy;
using services::refusedBecause;

// Updates are checked, downloaded and installed by the native update flow, which never passes the policy;
// the page has no say in them. The commands exist so that a policy change is all it takes.
constexpr std::string_view kNativeFlow = "the native update flow owns updates";

// clang-format off
const services::CommandRows<CommandState>& commandRows() {
  static const services::CommandRows<CommandState> kRows = {
    {.name = "check",
     .command = handledBy(check), .builtIn = refusedBecause(kNativeFlow)},
    {.name = "download",
     .command = handledBy(downloadRelease), .builtIn = refusedBecause(kNativeFlow)},
    {.name = "download_and_install",
     .command = handledBy(downloadAndInstall), .builtIn = refusedBecause(kNativeFlow)},
    {.name = "install",
     .command = handledBy(install), .builtIn = refusedBecause(kNativeFlow)},
  };
  return kRows;
}
// clang-format on

services::ServicePermissions permissions() {
  return {.commands = services::commandPermissions(commandRows()),
          .defaultGroup = std::vector<std::string>{"allow-check", "allow-download", "allow-install",
                                                   "allow-download-and-install"},
          .standIns = {},
          .scopePermissions = {}};
}

}  // namespace halvex::updater
