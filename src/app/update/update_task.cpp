/*
 * Runs the update schedule: a first wait, then cycles of check, download, question, install and
 * restart, each outcome choosing the next wait. An error at any step is logged and ends that cycle
 * only, while a restart or a stopped clock ends the task.
 */
#include "app/update/update_task.h"

namespace halvex::app::update {

std::string availableLine(std::string_view version, std::string_view currentVersion) {
  std::string line(kLogPrefix);
  line.append(version).append(" available (running ").append(currentVersion).append(")");
  return line;
}

std::string failureLine(std::string_view message) {
  return std::string(kLogPrefix).append(message);
}

CycleOutcome runCycle(const UpdateOperations& operations) {
  const auto failed = [&](const Error& error) {
    operations.log(failureLine(error.message));
    return CycleOutcome::Failed;
  };

  auto found = operations.check();
  if (!found) return failed(found.error());
  // Two layers: the Result says whether the check worked, the optional inside it whether there is
  // a newer release.
  if (!*found) return CycleOutcome::NoUpdate;
  const updater::Update& update = **found;
  operations.log(availableLine(update.version, update.currentVersion));

  // Held only for this cycle: a postponed release is dropped now and downloaded again next time.
  auto archive = operations.download(update);
  if (!archive) return failed(archive.error());

  auto install = operations.ask(update);
  if (!install) return failed(install.error());
  // A "no" from the user is an outcome of its own, so it writes no line and gets the longer wait.
  if (!*install) return CycleOutcome::Postponed;

  if (auto installed = operations.install(update, *archive); !installed) return failed(installed.error());
  operations.restart();
  return CycleOutcome::Restarted;
}

std::chrono::seconds waitAfter(CycleOutcome outcome) {
  switch (outcome) {
    case CycleOutcome::NoUpdate:
      return kWaitAfterNoUpdate;
    case CycleOutcome::Postponed:
      return kWaitAfterPostponed;
    case CycleOutcome::Failed:
    case CycleOutcome::Restarted:
      // Restarted is listed only to complete the switch; runUpdateTask returns before asking for
      // its wait.
      break;
  }
  return kWaitAfterFailure;
}

void runUpdateTask(const UpdateOperations& operations, Clock& clock) {
  // The first check waits so that start-up never competes with the network or the disk for it.
  if (!clock.sleepFor(kFirstWait)) return;
  for (;;) {
    const CycleOutcome outcome = runCycle(operations);
    if (outcome == CycleOutcome::Restarted) return;
    // A false return means the clock has stopped, which ends the task without another check.
    if (!clock.sleepFor(waitAfter(outcome))) return;
  }
}

}  // namespace halvex::app::update
