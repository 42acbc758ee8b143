#include "ipc/command.h"

#include <gtest/gtest.h>

#include <thread>

namespace halvex::ipc {
namespace {

TEST(Responder, OnlyTheFirstAnswerCountsWhicheverThreadGivesIt) {
  std::atomic<int> delivered{0};
  std::string text;
  {
    Responder responder("notify", [&](const Answer& answer) {
      ++delivered;
      // This plain string needs no lock: one answer at most gets here, and the test reads it after
      // the threads have been joined.
      text = answer.json;
    });
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) threads.emplace_back([responder, i] { responder.resolve(i); });
    for (auto& t : threads) t.join();
    // All eight threads have answered by now, so this one must be ignored.
    responder.reject("late");
    EXPECT_TRUE(responder.answered());
  }
  // Checked after the block, so a second delivery from the destructor would be counted too.
  EXPECT_EQ(delivered.load(), 1);
  EXPECT_NE(text, "\"late\"");
}

TEST(Responder, ARequestDroppedWithoutAnAnswerIsAnsweredWithAnError) {
  std::optional<Answer> delivered;
  {
    // The only copy is destroyed at the end of this block, which triggers the error answer.
    Responder responder("notify", [&](Answer answer) { delivered = std::move(answer); });
  }
  ASSERT_TRUE(delivered.has_value());
  EXPECT_EQ(delivered->kind, Answer::Kind::Error);
  EXPECT_EQ(delivered->json, R"("command notify was dropped without an answer")");
}

}  // namespace
}  // namespace halvex::ipc
