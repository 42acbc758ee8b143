#include "ipc/command_args.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace halvex::ipc {
namespace {

Request requestWith(Body body) {
  Request request;
  request.command = "plugin:event|listen";
  request.shortCommand = "listen";
  request.body = std::move(body);
  return request;
}

struct ListenArgs {
  std::string event;
  std::uint32_t eventId = 0;
  std::optional<std::string> label;
  std::optional<std::optional<bool>> flag;
  static ArgFields<ListenArgs> fields() {
    return {arg(&ListenArgs::event, "event"), arg(&ListenArgs::eventId, "eventId"),
            optionalArg(&ListenArgs::label, "label", "the caller's"),
            optionalArg(&ListenArgs::flag, "flag", "off", orNull("boolean or null", standardType<bool>()))};
  }
};

Result<ListenArgs> decode(Body body) {
  return decodeArgs(ListenArgs::fields(), requestWith(std::move(body)));
}

TEST(CommandArgs, DecodesTypedValuesAndLeavesAbsentOptionalsEmpty) {
  auto args = decode(Json{{"event", "bridge://x"}, {"eventId", 7}, {"flag", nullptr}, {"extra", 1}});
  ASSERT_TRUE(args.ok()) << args.error().message;
  EXPECT_EQ(args->event, "bridge://x");
  EXPECT_EQ(args->eventId, 7u);
  EXPECT_FALSE(args->label.has_value());
  // Present and null is not absent: the value decoded, as none.
  ASSERT_TRUE(args->flag.has_value());
  EXPECT_FALSE(args->flag->has_value());
}

TEST(CommandArgs, AnswersTheFirstFaultInDeclarationOrderWithTheCommandsTexts) {
  const struct {
    Body body;
    std::string error;
  } cases[] = {
      {Bytes{1}, "command listen expected a value for key event but the IPC call used a bytes payload"},
      {Json::object(), "command listen missing required key event"},
      {Json::array(), "command listen missing required key event"},
      {Json{{"event", 5}},
       "invalid args `event` for command `listen`: invalid type: integer `5`, expected a string"},
      // eventId is declared before label: its fault is the one answered, whatever the body's order.
      {Json{{"label", 1}, {"event", "e"}, {"eventId", -1}},
       "invalid args `eventId` for command `listen`: invalid value: integer `-1`, expected u32"},
      {Json{{"event", "e"}, {"eventId", 1}, {"label", nullptr}},
       "invalid args `label` for command `listen`: invalid type: null, expected a string"},
  };
  for (const auto& c : cases) {
    auto args = decode(c.body);
    ASSERT_FALSE(args.ok()) << c.error;
    EXPECT_EQ(args.error().message, c.error);
  }
}

struct ChannelArgs {
  std::optional<Channel> onEvent;
  static ArgFields<ChannelArgs> fields() {
    return {optionalArg(&ChannelArgs::onEvent, "onEvent", "none", channelType())};
  }
};

TEST(CommandArgs, ChannelsAreAnsweredInTheirOwnWords) {
  auto good = decodeArgs(ChannelArgs::fields(), requestWith(Json{{"onEvent", "__CHANNEL__:12"}}));
  ASSERT_TRUE(good.ok()) << good.error().message;
  ASSERT_TRUE(good->onEvent.has_value());
  EXPECT_EQ(good->onEvent->id(), 12u);
  EXPECT_EQ(
      decodeArgs(ChannelArgs::fields(), requestWith(Json{{"onEvent", "__CHANNEL__:x"}})).error().message,
      "invalid channel value `__CHANNEL__:x`, expected a string in the `__CHANNEL__:ID` format");
  EXPECT_EQ(decodeArgs(ChannelArgs::fields(), requestWith(Json{{"onEvent", 3}})).error().message,
            "invalid channel value `3`, expected a string in the `__CHANNEL__:ID` format");
}

struct EvenArgs {
  int n = 0;
  static ArgFields<EvenArgs> fields() {
    return {arg(&EvenArgs::n, "n", argType<int>("even number", [](const Json& value) -> Result<int> {
      if (!value.is_number_integer() || value.get<int>() % 2 != 0) return fail("odd");
      return value.get<int>();
    }))};
  }
};

TEST(CommandArgs, TakesADecoderOfTheServicesOwn) {
  EXPECT_EQ(decodeArgs(EvenArgs::fields(), requestWith(Json{{"n", 3}})).error().message,
            "invalid args `n` for command `listen`: odd");
  EXPECT_EQ(decodeArgs(EvenArgs::fields(), requestWith(Json{{"n", 4}}))->n, 4);
}

TEST(CommandArgs, TheDeclarationIsTheRecordsTable) {
  const auto specs = argSpecs(ListenArgs::fields());
  ASSERT_EQ(specs.size(), 4u);
  EXPECT_EQ(specs[0].key, "event");
  EXPECT_EQ(specs[0].type, "string");
  EXPECT_TRUE(specs[0].required);
  EXPECT_EQ(specs[1].type, "u32");
  EXPECT_EQ(specs[2].key, "label");
  EXPECT_FALSE(specs[2].required);
  EXPECT_EQ(specs[2].whenAbsent, "the caller's");
  EXPECT_EQ(specs[3].type, "boolean or null");
}

}  // namespace
}  // namespace halvex::ipc
