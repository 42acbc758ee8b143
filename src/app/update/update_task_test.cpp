/*
 * Drives the whole update task through scripted cycles on a virtual clock and compares the
 * complete list of events, each stamped with its time. ScriptedTask supplies fake operations that
 * record their call and return the scripted result, so a missing, extra or misplaced step shows up
 * as a difference in the list. The clock's horizon ends a run that no restart ends.
 */
#include "app/update/update_task.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/update/fake_clock_for_tests.h"

namespace halvex::app::update {
namespace {

using namespace std::chrono_literals;
using std::chrono::seconds;

using testing::FakeClock;

// A found release as check reports it; the running version is fixed at 1.4.0, which the expected
// "available" lines repeat.
std::optional<updater::Update> release(std::string version) {
  updater::Update update;
  update.version = std::move(version);
  update.currentVersion = "1.4.0";
  return update;
}

// What the feed, the download, the user and the install do in one cycle.
struct CycleScript {
  // The defaults describe a cycle with nothing newer. With a release in `check` alone, the other
  // defaults carry the cycle through to the restart, so a case names just the step that differs.
  Result<std::optional<updater::Update>> check = std::optional<updater::Update>();
  // Two bytes, so that "install 1.5.0 (2 bytes)" in the expected events shows the downloaded
  // archive reached the install step.
  Result<std::vector<std::uint8_t>> download = std::vector<std::uint8_t>(2, 0x1f);
  Result<bool> answer = true;
  Result<void> install = {};
};

using Cycles = std::vector<CycleScript>;

// Runs the task against scripted cycles (the last one repeats) and writes down, with the virtual time of
// each, every operation called and every line written.
class ScriptedTask {
 public:
  // `cycles` must not be empty: the index in run() is computed from size() - 1.
  explicit ScriptedTask(std::vector<CycleScript> cycles) : cycles_(std::move(cycles)) {}

  // Meant for one run per object, since the cycle counter and the events are not reset. The clock
  // lives on this frame and clock_ points to it, so record() may be called only while the task
  // runs.
  std::vector<std::string> run(seconds horizon) {
    FakeClock clock(horizon);
    clock_ = &clock;
    UpdateOperations operations;
    operations.check = [this] {
      // With two scripts the index goes 0, 1, 1, and so on. The script is copied into current_ so
      // that the later steps of the same cycle answer from it after the counter has moved on.
      current_ = cycles_[std::min(cycle_++, cycles_.size() - 1)];
      record("check");
      return current_.check;
    };
    operations.download = [this](const updater::Update& update) {
      record("download " + update.version);
      return current_.download;
    };
    operations.ask = [this](const updater::Update& update) {
      record("ask " + update.version);
      return current_.answer;
    };
    operations.install = [this](const updater::Update& update, std::span<const std::uint8_t> archive) {
      record("install " + update.version + " (" + std::to_string(archive.size()) + " bytes)");
      return current_.install;
    };
    // Unlike the program's restart this one returns, which lets the test see that the task ends by
    // itself afterwards.
    operations.restart = [this] { record("restart"); };
    operations.log = [this](std::string_view line) { record("stderr: " + std::string(line)); };
    runUpdateTask(operations, clock);
    return events_;
  }

 private:
  // The time is the clock's elapsed virtual seconds, as in "15s check"; steps within one cycle
  // share a stamp because only waits move the clock.
  void record(const std::string& what) {
    events_.push_back(std::to_string(clock_->elapsed().count()) + "s " + what);
  }

  std::vector<CycleScript> cycles_;
  std::size_t cycle_ = 0;
  CycleScript current_;
  FakeClock* clock_ = nullptr;
  std::vector<std::string> events_;
};

// Written out here and not taken from the task's own constants, so that a changed wait makes the
// tests fail.
constexpr auto kSixHours = 21600;
constexpr auto kDay = 86400;

// Must format exactly as ScriptedTask::record does, since the events are compared as strings.
std::string at(long secondsSinceStart, const std::string& what) {
  return std::to_string(secondsSinceStart) + "s " + what;
}

// Each case gives the scripts, the horizon and the full list of events. Because the lists are
// compared whole, a case also proves what did not happen, such as no "ask" after a bad signature.
TEST(UpdateTask, EveryBranchOfTheScheduleWithItsLinesAndWaits) {
  const Error offline{"error sending request for url (https://127.0.0.1:9/latest.json): Couldn't connect"};
  const Error badSignature{"The signature verification failed"};
  const Error refused{"Failed to move the new app into place"};
  struct Case {
    const char* what;
    Cycles cycles;
    seconds horizon;
    std::vector<std::string> expected;
  };
  // A wait that ends exactly on the horizon still passes, so most horizons are the time of the
  // last expected check: 15 + 86400 = 86415 s for a release postponed once. The success case has
  // ten days instead, room for many more checks, so their absence shows that the restart ended the
  // task.
  const std::vector<Case> cases = {
      {"no network: one line after 15 s, the next attempt 6 h later",
       Cycles{{.check = offline}},
       seconds(15 + kSixHours + 1),
       {at(15, "check"), at(15, "stderr: [halvex updater] " + offline.message), at(15 + kSixHours, "check"),
        at(15 + kSixHours, "stderr: [halvex updater] " + offline.message)}},
      {"204 or nothing newer: nothing written, the next check 6 h later",
       Cycles{{.check = std::optional<updater::Update>()}},
       seconds(15 + 2 * kSixHours),
       {at(15, "check"), at(15 + kSixHours, "check"), at(15 + 2 * kSixHours, "check")}},
      {"a bad signature: the available line, then the verification error; no dialog; 6 h",
       Cycles{{.check = release("1.5.0"), .download = badSignature}},
       seconds(15 + kSixHours),
       {at(15, "check"), at(15, "stderr: [halvex updater] 1.5.0 available (running 1.4.0)"),
        at(15, "download 1.5.0"), at(15, "stderr: [halvex updater] The signature verification failed"),
        at(15 + kSixHours, "check"),
        at(15 + kSixHours, "stderr: [halvex updater] 1.5.0 available (running 1.4.0)"),
        at(15 + kSixHours, "download 1.5.0"),
        at(15 + kSixHours, "stderr: [halvex updater] The signature verification failed")}},
      {"Later: no line; 24 h later the release is downloaded again and offered again",
       Cycles{{.check = release("1.5.0"), .answer = false}},
       seconds(15 + kDay),
       {at(15, "check"), at(15, "stderr: [halvex updater] 1.5.0 available (running 1.4.0)"),
        at(15, "download 1.5.0"), at(15, "ask 1.5.0"), at(15 + kDay, "check"),
        at(15 + kDay, "stderr: [halvex updater] 1.5.0 available (running 1.4.0)"),
        at(15 + kDay, "download 1.5.0"), at(15 + kDay, "ask 1.5.0")}},
      {"a failed install: its line, no restart, the next check 6 h later",
       Cycles{{.check = release("1.5.0"), .install = refused}, {.check = std::optional<updater::Update>()}},
       seconds(15 + kSixHours),
       {at(15, "check"), at(15, "stderr: [halvex updater] 1.5.0 available (running 1.4.0)"),
        at(15, "download 1.5.0"), at(15, "ask 1.5.0"), at(15, "install 1.5.0 (2 bytes)"),
        at(15, "stderr: [halvex updater] Failed to move the new app into place"),
        at(15 + kSixHours, "check")}},
      {"success: install, then restart, and the task is over (no failure line, no further check)",
       Cycles{{.check = release("1.5.0")}},
       seconds(10 * kDay),
       {at(15, "check"), at(15, "stderr: [halvex updater] 1.5.0 available (running 1.4.0)"),
        at(15, "download 1.5.0"), at(15, "ask 1.5.0"), at(15, "install 1.5.0 (2 bytes)"), at(15, "restart")}},
      {"a question that cannot be asked fails the cycle like any other error",
       Cycles{{.check = release("1.5.0"), .answer = Error{"The dialog service has not been set up."}},
              {.check = std::optional<updater::Update>()}},
       seconds(15 + kSixHours),
       {at(15, "check"), at(15, "stderr: [halvex updater] 1.5.0 available (running 1.4.0)"),
        at(15, "download 1.5.0"), at(15, "ask 1.5.0"),
        at(15, "stderr: [halvex updater] The dialog service has not been set up."),
        at(15 + kSixHours, "check")}},
      {"Later, then nothing newer: the 24 h wait, then the 6 h one",
       Cycles{{.check = release("1.5.0"), .answer = false}, {.check = std::optional<updater::Update>()}},
       seconds(15 + kDay + kSixHours),
       {at(15, "check"), at(15, "stderr: [halvex updater] 1.5.0 available (running 1.4.0)"),
        at(15, "download 1.5.0"), at(15, "ask 1.5.0"), at(15 + kDay, "check"),
        at(15 + kDay + kSixHours, "check")}},
  };
  for (const Case& c : cases) {
    // A new ScriptedTask per case starts the counter and the events afresh.
    EXPECT_EQ(ScriptedTask(c.cycles).run(c.horizon), c.expected) << c.what;
  }
}

// The two horizons sit on either side of the first wait: 14 s is too short for it and leaves no
// events even with a release ready, while 15 s is just enough for one check.
TEST(UpdateTask, NothingHappensBeforeTheFirstFifteenSeconds) {
  EXPECT_TRUE(ScriptedTask(Cycles{{.check = release("1.5.0")}}).run(14s).empty());
  EXPECT_EQ(ScriptedTask(Cycles{{}}).run(15s), std::vector<std::string>{at(15, "check")});
}

// Restarted is left out because the task never waits after it.
TEST(UpdateTask, TheWaitAfterEachOutcome) {
  EXPECT_EQ(waitAfter(CycleOutcome::NoUpdate), seconds(kSixHours));
  EXPECT_EQ(waitAfter(CycleOutcome::Failed), seconds(kSixHours));
  EXPECT_EQ(waitAfter(CycleOutcome::Postponed), seconds(kDay));
}

// Pins the exact text, prefix included; the message is passed through unchanged, backquotes and
// all.
TEST(UpdateTask, TheLinesAsWritten) {
  EXPECT_EQ(availableLine("1.5.0", "1.4.0"), "[halvex updater] 1.5.0 available (running 1.4.0)");
  EXPECT_EQ(failureLine("`Download request failed with status: 404 Not Found`"),
            "[halvex updater] `Download request failed with status: 404 Not Found`");
}

}  // namespace
}  // namespace halvex::app::update
