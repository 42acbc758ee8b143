// The update task: the application keeps itself current without any action from the page.
//
// Fifteen seconds after it starts, and then after every wait of the schedule below, the task checks the
// feed, downloads and verifies a newer release at once, asks the user whether to install it now, installs
// it and restarts the application. Every failure is written as one line on standard error and retried only
// after the next wait; the user sees nothing but the dialog.
//
//   cycle outcome                      wait before the next check
//   (the task has just started)        15 s
//   no update (nothing newer, 204)     6 h
//   failed (check, download, install)  6 h
//   postponed (the user chose "Later") 24 h: the release is downloaded again and offered again
//
// Exactly one cycle runs at a time, on the thread that runs runUpdateTask, so at most one update dialog is
// open and no check starts while it is. The operations are parameters so that the schedule and every
// branch run in unit tests with fakes and a clock whose waits pass at once (updateOperations() builds the
// program's).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/update/clock.h"
#include "base/result.h"
#include "services/updater/feed/updater.h"

namespace halvex::app::update {

inline constexpr std::string_view kLogPrefix = "[halvex updater] ";

inline constexpr std::chrono::seconds kFirstWait{15};
inline constexpr std::chrono::seconds kWaitAfterNoUpdate{21600};
inline constexpr std::chrono::seconds kWaitAfterFailure{21600};
inline constexpr std::chrono::seconds kWaitAfterPostponed{86400};

// What the task does, one operation per step of a cycle. Each blocks the task's thread until it is done.
struct UpdateOperations {
  // Makes an updater from the stored state and checks the feed: a newer release, or nothing.
  std::function<Result<std::optional<updater::Update>>()> check;
  // Downloads the release and verifies its signature.
  std::function<Result<std::vector<std::uint8_t>>(const updater::Update&)> download;
  // Asks the user whether to install the release now (the update dialog) and waits without a time limit
  // for the answer: true for "Install and restart".
  std::function<Result<bool>(const updater::Update&)> ask;
  // Installs the downloaded release over the application bundle.
  std::function<Result<void>(const updater::Update&, std::span<const std::uint8_t>)> install;
  // Restarts the application into the installed release. The program's never returns; should a test's
  // return, the task ends.
  std::function<void()> restart;
  // Writes one line (without its newline) to standard error.
  std::function<void(std::string_view line)> log;
};

enum class CycleOutcome { NoUpdate, Postponed, Failed, Restarted };

// One cycle: check, and for a newer release the "available" line, download, the question, install and
// restart. A failure writes its line before it returns.
CycleOutcome runCycle(const UpdateOperations& operations);

// The wait before the next cycle after `outcome` (Restarted has none: the task is over).
std::chrono::seconds waitAfter(CycleOutcome outcome);

// The task: the first wait, then cycles and their waits until a restart, or until `clock` stops.
void runUpdateTask(const UpdateOperations& operations, Clock& clock);

// The line written when release `version` is found while `currentVersion` runs.
std::string availableLine(std::string_view version, std::string_view currentVersion);
// The line written for a failed cycle.
std::string failureLine(std::string_view message);

}  // namespace halvex::app::update
