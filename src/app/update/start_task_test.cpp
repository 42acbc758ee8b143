/*
 * Checks the bundle lock alone, then the started task together with it. StartedTask launches a
 * real detached thread through startUpdateTask with fake operations that record into its members
 * under a mutex, and onEnd fulfils a promise when the thread is done. Tests hold a BundleLock
 * themselves to play another process, call waitForEnd, and only then read what was recorded.
 */
#include "app/update/start_task.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "app/update/bundle_lock.h"
#include "app/update/fake_clock_for_tests.h"
#include "services/updater/testing/fixtures.h"

namespace halvex::app::update {
namespace {

using namespace std::chrono_literals;

// A task started as the program starts it, with a clock that ends it after its first check.
struct StartedTask {
  // The operations and onEnd capture this while the thread is detached, so a StartedTask must stay
  // alive and in place until waitForEnd has returned.
  explicit StartedTask(std::optional<std::filesystem::path> bundle, std::function<bool()> beforeLock = {}) {
    UpdateOperations operations;
    operations.check = [this]() -> Result<std::optional<updater::Update>> {
      std::lock_guard lock(mutex);
      ++checks;
      checkThread = std::this_thread::get_id();
      return std::optional<updater::Update>();
    };
    operations.log = [this](std::string_view line) {
      std::lock_guard lock(mutex);
      lines.emplace_back(line);
    };
    // The 15 s horizon admits the first wait, since 0 + 15 is not past 15; the 6 h wait after the
    // empty check is, so sleepFor returns false and the task ends with one check.
    startUpdateTask({.operations = std::move(operations),
                     .clock = std::make_shared<testing::FakeClock>(15s),
                     .bundle = std::move(bundle),
                     .beforeLock = std::move(beforeLock),
                     .onEnd = [this] { ended.set_value(); }});
  }

  void waitForEnd() {
    // get_future may be called once per promise, so call waitForEnd once per task. The 60 s are
    // real time, a bound on a hang.
    ASSERT_EQ(ended.get_future().wait_for(60s), std::future_status::ready) << "the task did not end";
  }

  std::mutex mutex;
  int checks = 0;
  std::thread::id checkThread;
  std::vector<std::string> lines;
  std::promise<void> ended;
};

TEST(BundleLock, IsHeldByOneTakerAtATimeAndFreedWithIt) {
  updater::testing::TempDir dir;
  auto first = BundleLock::tryTake(dir.path());
  ASSERT_TRUE(first.ok() && first->has_value());
  // flock belongs to the open file description, and each take opens the directory anew, so two
  // locks conflict even within one process.
  auto second = BundleLock::tryTake(dir.path());
  ASSERT_TRUE(second.ok());
  EXPECT_FALSE(second->has_value());
  first->reset();
  auto third = BundleLock::tryTake(dir.path());
  ASSERT_TRUE(third.ok());
  EXPECT_TRUE(third->has_value());
  EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "the lock leaves nothing in the bundle";
}

TEST(BundleLock, ConflictsWithAnotherProcessUntilReleased) {
  updater::testing::TempDir dir;
  auto held = BundleLock::tryTake(dir.path());
  ASSERT_TRUE(held.ok() && held->has_value());
  // flock(1) stands for the second application process.
  const std::string tryLock = "flock --nonblock --exclusive '" + dir.path().string() + "' true";
  // NOLINTNEXTLINE(concurrency-mt-unsafe): this test runs no other thread
  EXPECT_NE(std::system(tryLock.c_str()), 0) << "another process sees the lock";
  held->reset();
  // NOLINTNEXTLINE(concurrency-mt-unsafe): as above
  EXPECT_EQ(std::system(tryLock.c_str()), 0);
}

TEST(BundleLock, FailsForADirectoryThatIsNotThere) {
  auto taken = BundleLock::tryTake("/nonexistent/halvex-bundle");
  ASSERT_FALSE(taken.ok());
  EXPECT_EQ(taken.error().message, "No such file or directory");
}

TEST(StartUpdateTask, RunsOnAThreadOfItsOwnAndChecksAfterTheFirstWait) {
  updater::testing::TempDir bundle;
  StartedTask task(bundle.path());
  task.waitForEnd();
  std::lock_guard lock(task.mutex);
  EXPECT_EQ(task.checks, 1);
  EXPECT_NE(task.checkThread, std::this_thread::get_id());
  EXPECT_TRUE(task.lines.empty());
}

TEST(StartUpdateTask, ASecondTaskOnTheSameBundleWritesOneLineAndNeverChecks) {
  updater::testing::TempDir bundle;
  auto otherProcess = BundleLock::tryTake(bundle.path());
  ASSERT_TRUE(otherProcess.ok() && otherProcess->has_value());
  StartedTask task(bundle.path());
  task.waitForEnd();
  std::lock_guard lock(task.mutex);
  EXPECT_EQ(task.checks, 0);
  EXPECT_EQ(task.lines, std::vector<std::string>{kLockHeldLine});
}

TEST(StartUpdateTask, AWatchedFirstStartWaitsForItsWatcherToLetGoOfTheLockAndThenChecks) {
  updater::testing::TempDir bundle;
  // The watcher: its process still holds the lock for a moment after it has closed its side of the watch.
  auto watcher = BundleLock::tryTake(bundle.path());
  ASSERT_TRUE(watcher.ok() && watcher->has_value());
  std::promise<void> watcherClosed;
  // Returning true selects the blocking take. The lock is released only after this has run; a mere
  // try could still find it held, log kLockHeldLine and end with 0 checks.
  StartedTask task(bundle.path(), [&watcherClosed] {
    watcherClosed.set_value();
    return true;
  });
  watcherClosed.get_future().wait();
  watcher->reset();
  task.waitForEnd();
  std::lock_guard lock(task.mutex);
  EXPECT_EQ(task.checks, 1);
  // The streamed message is evaluated only on failure, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(task.lines.empty()) << task.lines.front();
}

TEST(StartUpdateTask, ATaskWithoutABundleStillRunsAndLetsTheCheckSayWhy) {
  // With no bundle the lock step is skipped entirely, and the count shows that the task still
  // reaches its check.
  StartedTask task(std::nullopt);
  task.waitForEnd();
  std::lock_guard lock(task.mutex);
  EXPECT_EQ(task.checks, 1);
}

}  // namespace
}  // namespace halvex::app::update
