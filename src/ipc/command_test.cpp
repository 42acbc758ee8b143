/*
 * Checks how a handler reads its arguments and how its answer is delivered. The argument tests
 * build a request by hand and compare the full error texts, which name the short command "listen"
 * and not the full name. The Responder tests use an inner block to control when the last copy is
 * destroyed, because that is the moment at which an unanswered call gets its error.
 */
#include "ipc/command.h"

#include <gtest/gtest.h>

#include <thread>

#include "ipc/channel.h"

namespace halvex::ipc {
namespace {

Request requestWith(Body body) {
  Request request;
  request.command = "plugin:event|listen";
  request.shortCommand = "listen";
  request.body = std::move(body);
  return request;
}

TEST(ArgumentAccess, ReadsTypedValuesAndOptionalAbsentees) {
  Request request = requestWith(Json{{"event", "bridge://x"}, {"eventId", 7}, {"flag", nullptr}});
  EXPECT_EQ(*request.arg<std::string>("event"), "bridge://x");
  EXPECT_EQ(*request.arg<std::uint32_t>("eventId"), 7u);
  EXPECT_FALSE(request.optionalArg<std::string>("missing")->has_value());
  // The key is present with the value null, so even the required form succeeds and the decoder
  // turns null into an empty optional.
  EXPECT_FALSE(request.arg<std::optional<bool>>("flag")->has_value());
}

TEST(ArgumentAccess, ProducesTheFourErrorTexts) {
  EXPECT_EQ(requestWith(Bytes{1}).arg<std::string>("event").error().message,
            "command listen expected a value for key event but the IPC call used a bytes payload");
  EXPECT_EQ(requestWith(Json::object()).arg<std::string>("event").error().message,
            "command listen missing required key event");
  // An array has no keys, so it is reported like an empty object and not as a wrong shape.
  EXPECT_EQ(requestWith(Json::array()).arg<std::string>("event").error().message,
            "command listen missing required key event");
  EXPECT_EQ(requestWith(Json{{"event", 5}}).arg<std::string>("event").error().message,
            "invalid args `event` for command `listen`: invalid type: integer `5`, expected a string");
  EXPECT_EQ(requestWith(Json{{"onEvent", "__CHANNEL__:x"}}).channel("onEvent").error().message,
            "invalid channel value `__CHANNEL__:x`, expected a string in the `__CHANNEL__:ID` format");
  // The number is turned into its JSON text "3" before parsing, so it fails on the missing prefix.
  EXPECT_EQ(requestWith(Json{{"onEvent", 3}}).channel("onEvent").error().message,
            "invalid channel value `3`, expected a string in the `__CHANNEL__:ID` format");
}

TEST(ArgumentAccess, TakesADecoderOfTheServicesOwn) {
  auto evenOnly = [](const Json& value) -> Result<int> {
    if (!value.is_number_integer() || value.get<int>() % 2 != 0) return fail("odd");
    return value.get<int>();
  };
  Request request = requestWith(Json{{"n", 3}});
  // The decoder supplies only "odd"; the key and the command are added around it by the request.
  EXPECT_EQ(request.arg<int>("n", evenOnly).error().message, "invalid args `n` for command `listen`: odd");
}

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
