/*
 * Binds the update task's steps to the real updater, dialogs, event loop and standard error. The
 * callbacks that need the environment share one read-only copy, which lives as long as any of them
 * does. Missing services surface as errors when a step runs, not when the operations are built.
 */
#include "app/update/program_operations.h"

#include <cstdio>
#include <string>

#include "app/update/update_prompt.h"
#include "services/updater/install/install.h"

namespace halvex::app::update {

UpdateOperations programOperations(ProgramEnvironment environment) {
  auto shared = std::make_shared<const ProgramEnvironment>(std::move(environment));
  UpdateOperations operations;
  operations.check = [shared]() -> Result<std::optional<updater::Update>> {
    if (!shared->updaterState) return fail(std::string(kUpdaterNotSetUp));
    // A new updater is made for each check, so a failure to make one affects that check only.
    auto made = updater::Updater::make(*shared->updaterState, shared->currentVersion, shared->executable);
    if (!made) return made.error();
    return made->check();
  };
  operations.download = [](const updater::Update& update) {
    // Progress is not shown.
    return updater::download(
        update, [](std::size_t, std::optional<std::uint64_t>) {}, [] {});
  };
  operations.ask = [shared](const updater::Update& update) -> Result<bool> {
    if (!shared->dialogs) return fail(std::string(kDialogsNotSetUp));
    return shared->dialogs->blockingShow(updatePrompt(update.version, update.currentVersion));
  };
  operations.install = [shared](const updater::Update& update, std::span<const std::uint8_t> archive) {
    return updater::install(update, archive, shared->executable);
  };
  operations.restart = [shared] {
    // The loop is dereferenced without a test, so it must be set before a restart is requested.
    updater::restart(*shared->loop, shared->executable, shared->bundleReader.get());
  };
  // The explicit length is needed because a string_view need not end in a null character.
  operations.log = [](std::string_view line) {
    // One call per line, so that lines of other threads never land inside it.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  };
  return operations;
}

}  // namespace halvex::app::update
