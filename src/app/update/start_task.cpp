#include "app/update/start_task.h"

#include <string>
#include <system_error>
#include <thread>

#include "app/update/bundle_lock.h"

namespace halvex::app::update {
namespace {

void runLocked(const TaskStart& start) {
  std::optional<BundleLock> lock;
  const bool waitForLock = start.beforeLock && start.beforeLock();
  if (start.bundle) {
    auto taken = waitForLock ? BundleLock::take(*start.bundle) : BundleLock::tryTake(*start.bundle);
    if (taken && !*taken) {
      start.operations.log(kLockHeldLine);
      return;
    }
    // A bundle we cannot even open cannot be updated either: the task runs, and its install fails and says
    // why, as it would without the lock.
    if (taken) lock = std::move(*taken);
  }
  runUpdateTask(start.operations, *start.clock);
}

}  // namespace

void startUpdateTask(TaskStart start) {
  const auto log = start.operations.log;
  try {
    std::thread([start = std::move(start)] {
      runLocked(start);
      if (start.onEnd) start.onEnd();
    }).detach();
  } catch (const std::system_error& error) {
    // No thread to spare: the application runs on without updating this time.
    log(failureLine(std::string("cannot start the update task: ") + error.what()));
  }
}

}  // namespace halvex::app::update
