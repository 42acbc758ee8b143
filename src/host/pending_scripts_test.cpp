/*
 * Checks the one-way switch from both sides: scripts queued before release() and a script offered
 * after it.
 */
#include "host/pending_scripts.h"

#include <gtest/gtest.h>

namespace halvex::host {
namespace {

TEST(PendingScripts, keeps_early_scripts_in_order_and_hands_them_over_once) {
  PendingScripts queue;
  EXPECT_TRUE(queue.queueIfPending("a()"));
  EXPECT_TRUE(queue.queueIfPending("b()"));
  EXPECT_EQ(queue.release(), (std::vector<std::string>{"a()", "b()"}));
  EXPECT_TRUE(queue.release().empty());
}

TEST(PendingScripts, refuses_to_queue_after_release_so_the_caller_runs_at_once) {
  PendingScripts queue;
  // Releasing with nothing queued still flips the switch, so the next script is refused.
  EXPECT_TRUE(queue.release().empty());
  EXPECT_FALSE(queue.queueIfPending("late()"));
  EXPECT_TRUE(queue.release().empty());
}

}  // namespace
}  // namespace halvex::host
