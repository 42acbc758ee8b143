// Starting the update task: on a thread of its own, once per installation.
//
// The task blocks for hours at a time (its waits, a download over a slow line, the dialog that waits for
// the user), so it never runs on a worker of the asynchronous runtime, whose few threads serve the page's
// command handlers.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "app/update/clock.h"
#include "app/update/update_task.h"

namespace halvex::app::update {

struct TaskStart {
  UpdateOperations operations;
  std::shared_ptr<Clock> clock;
  // The installation the task keeps current, locked against a second process's task (bundle_lock.h);
  // none when it cannot be determined (every check then fails and says why).
  std::optional<std::filesystem::path> bundle;
  // Called on the task's thread before it takes the lock; true when the lock is to be waited for rather
  // than tried: a watched first start returns from here once its watcher, the old version, is ending, and
  // that process lets go of the lock only at its exit (first_start_report.h).
  std::function<bool()> beforeLock = {};
  // Called on the task's thread when it ends (tests only: the program's task never ends).
  std::function<void()> onEnd = {};
};

// Any thread; returns at once. The task's thread takes the lock first: when another process holds it,
// that thread writes kLockHeldLine and ends, and this process runs without updating.
void startUpdateTask(TaskStart start);

}  // namespace halvex::app::update
