/*
 * Builds the opener's registration record around one CommandState, which the bound commands and
 * the setup function share; setup later fills in the decoding setting, the spawner and the scope.
 */
#include "services/opener/opener_service.h"

#include <memory>

#include "services/opener/command_table.h"
#include "services/opener/page_script.h"

namespace halvex::opener {

services::ServiceRecord serviceRecord(std::shared_ptr<DesktopLauncher> launcher,
                                      BaseDirectories baseDirectories) {
  auto state = std::make_shared<CommandState>(std::move(launcher), std::move(baseDirectories));
  services::ServiceRecord record;
  record.name = std::string(kServiceName);
  record.pageScript = pageScript();
  record.commands = services::bindCommands(commandRows(), state);
  record.permissions = permissions();
  record.pageModule = moduleScript();
  record.setup = [state](services::ServiceContext& context) -> Result<void> {
    // A bad setting returns before anything is written, so the state is left as it was.
    auto literalDot = requireLiteralLeadingDot(context.config);
    if (!literalDot) return services::settingsError(kServiceName, literalDot.error().message);
    state->decoding.requireLiteralLeadingDot = *literalDot;
    state->spawn = context.spawn;
    state->scope = context.scope;
    return {};
  };
  return record;
}

}  // namespace halvex::opener
