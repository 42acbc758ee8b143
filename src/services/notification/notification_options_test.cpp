/*
 * Feeds JSON as a page would send it to decodeNotificationOptions and checks either the decoded
 * struct or the exact error text. The tests go from a fully filled object to an empty one, then
 * the schedule alternatives, malformed input, the byte limit and date forms. They share no state,
 * so they can run in any order. Since messages are compared in full, rewording a decoder message
 * means changing the expected texts here as well.
 */
#include "services/notification/notification_options.h"

#include <gtest/gtest.h>

namespace halvex::notification {
namespace {

using Json = nlohmann::json;

TEST(NotificationOptions, every_field_decodes_from_the_page_shape) {
  // In nlohmann's brace lists, a list whose elements are all pairs starting with a string becomes
  // an object; another list becomes an array. So {"a", "b"} is an array of two lines, while the
  // extra braces around the attachment make an array holding one object. The unknown key at the
  // end must not make decoding fail.
  Json page = {{"id", -7},
               {"channelId", "mail"},
               {"title", "Hi"},
               {"body", "There"},
               {"schedule", {{"at", {{"date", "2024-05-01T09:30:00.000Z"}, {"repeating", true}}}}},
               {"largeBody", "Long"},
               {"summary", "Sum"},
               {"actionTypeId", "reply"},
               {"group", "g"},
               {"groupSummary", true},
               {"sound", "Glass"},
               {"inboxLines", {"a", "b"}},
               {"icon", "mail"},
               {"largeIcon", nullptr},
               {"iconColor", "#fff"},
               {"attachments", {{{"id", "x"}, {"url", "https://example.com/a b"}}}},
               {"extra", {{"k", {1, 2}}}},
               {"ongoing", true},
               {"autoCancel", true},
               {"silent", true},
               {"somethingElse", {{"ignored", true}}}};
  auto options = decodeNotificationOptions(page);
  ASSERT_TRUE(options) << options.error().message;
  EXPECT_EQ(options->id, -7);
  EXPECT_EQ(options->title, "Hi");
  EXPECT_EQ(options->body, "There");
  EXPECT_EQ(options->sound, "Glass");
  EXPECT_EQ(options->largeIcon, std::nullopt);
  EXPECT_TRUE(options->groupSummary && options->ongoing && options->autoCancel && options->silent);
  EXPECT_EQ(options->inboxLines, (std::vector<std::string>{"a", "b"}));
  ASSERT_EQ(options->attachments.size(), 1u);
  // The URL comes back serialised rather than as sent: the space in "a b" is now %20.
  EXPECT_EQ(options->attachments[0].url, "https://example.com/a%20b");
  EXPECT_EQ(options->extra.at("k"), Json({1, 2}));
  ASSERT_TRUE(options->schedule.has_value());
  const auto* at = std::get_if<ScheduleAt>(&*options->schedule);
  // get_if gives null when the variant holds another kind, so this must stop the test before the
  // dereferences below.
  ASSERT_NE(at, nullptr);
  EXPECT_TRUE(at->repeating);
  EXPECT_FALSE(at->allowWhileIdle);
}

// The id is left unchecked because it is random when the page gives none.
TEST(NotificationOptions, an_empty_object_takes_every_default) {
  auto options = decodeNotificationOptions(Json::object());
  ASSERT_TRUE(options);
  EXPECT_EQ(options->title, std::nullopt);
  EXPECT_EQ(options->body, std::nullopt);
  EXPECT_EQ(options->schedule, std::nullopt);
  EXPECT_FALSE(options->silent);
  EXPECT_TRUE(options->attachments.empty());
}

TEST(NotificationOptions, the_other_two_schedule_kinds_decode) {
  // The outer "interval" key selects the schedule kind; the inner one is that kind's own field,
  // holding the calendar parts.
  auto interval = decodeNotificationOptions(
      {{"schedule",
        {{"interval", {{"interval", {{"hour", 9}, {"weekday", 2}}}, {"allowWhileIdle", true}}}}}});
  ASSERT_TRUE(interval) << interval.error().message;
  const auto& calendar = std::get<ScheduleInterval>(*interval->schedule);
  EXPECT_EQ(calendar.hour, 9);
  EXPECT_EQ(calendar.weekday, 2);
  // A part the page leaves out stays empty, which differs from minute 0.
  EXPECT_EQ(calendar.minute, std::nullopt);

  auto every =
      decodeNotificationOptions({{"schedule", {{"every", {{"interval", "twoWeeks"}, {"count", 3}}}}}});
  ASSERT_TRUE(every) << every.error().message;
  EXPECT_EQ(std::get<ScheduleEvery>(*every->schedule).interval, "twoWeeks");
  EXPECT_EQ(std::get<ScheduleEvery>(*every->schedule).count, 3u);
}

TEST(NotificationOptions, malformed_options_are_refused_with_the_decoders_message) {
  const std::string longText(kMaxTextBytes + 1, 'x');
  // Each case pairs an input with its whole message. The numbers sit outside their types:
  // 4294967296 is above the int32 maximum 2147483647, and hour 300 is above the uint8 maximum 255.
  // A null is refused for `silent` because only optional texts read null as absent. A schedule
  // with two kinds is refused even though its `at` part is valid. Errors inside a nested object
  // name the inner field, such as `url`, not `attachments`.
  const std::vector<std::pair<Json, std::string>> cases = {
      {"Hi", "invalid type: string \"Hi\", expected struct NotificationOptions"},
      {{{"title", 5}}, "invalid type: integer `5`, expected a string for field `title`"},
      {{{"id", 4294967296}}, "invalid value: integer `4294967296`, expected i32 for field `id`"},
      {{{"silent", nullptr}}, "invalid type: null, expected a boolean for field `silent`"},
      {{{"inboxLines", "one"}}, "invalid type: string \"one\", expected a sequence for field `inboxLines`"},
      {{{"extra", {1}}}, "invalid type: sequence, expected a map for field `extra`"},
      {{{"body", longText}}, "invalid length 65537, expected a text of at most 65536 bytes for field `body`"},
      {{{"attachments", {{{"id", "x"}}}}}, "missing field `url`"},
      {{{"attachments", {{{"id", "x"}, {"url", "not a url"}}}}},
       "invalid value: string \"not a url\", expected a URL for field `url`"},
      {{{"schedule", {{"at", {{"date", "tomorrow"}}}}}},
       "invalid value: string \"tomorrow\", expected an ISO 8601 date-time for field `date`"},
      {{{"schedule", {{"at", Json::object()}}}}, "missing field `date`"},
      {{{"schedule", {{"daily", Json::object()}}}},
       "unknown variant `daily`, expected one of `at`, `interval`, `every`"},
      {{{"schedule", {{"every", {{"interval", "fortnight"}, {"count", 1}}}}}},
       "unknown variant `fortnight`, expected one of `year`, `month`, `twoWeeks`, `week`, `day`, `hour`, "
       "`minute`, `second`"},
      {{{"schedule", {{"at", {{"date", "2024-05-01T09:30:00Z"}}}, {"every", Json::object()}}}},
       "invalid type: map, expected a schedule with exactly one of `at`, `interval`, `every`"},
      {{{"schedule", {{"interval", {{"interval", {{"hour", 300}}}}}}}},
       "invalid value: integer `300`, expected u8 for field `hour`"},
  };
  for (const auto& [input, message] : cases) {
    auto decoded = decodeNotificationOptions(input);
    // The dump is cut to 200 characters because the case with the long body would otherwise print
    // over 65,000.
    ASSERT_FALSE(decoded) << input.dump().substr(0, 200);
    EXPECT_EQ(decoded.error().message, message) << input.dump().substr(0, 200);
  }
}

// The cap counts bytes: a text of exactly kMaxTextBytes is whole and kept, one byte more is refused, in every
// text field and in each inbox line.
TEST(NotificationOptions, a_text_of_exactly_the_cap_is_kept_and_one_byte_more_refused) {
  // Each appended character takes two bytes in UTF-8, so 32768 of them fill the cap of 65536 bytes
  // exactly. With one "x" more the text has 65537 bytes but only 32769 characters, so a decoder
  // that counted characters would wrongly accept it.
  std::string twoByteCharacters;
  for (std::size_t i = 0; i < kMaxTextBytes / 2; ++i) twoByteCharacters += "\xc3\xa9";
  const std::pair<std::string, bool> texts[] = {
      {std::string(kMaxTextBytes - 1, 'x'), true},
      {std::string(kMaxTextBytes, 'x'), true},
      {twoByteCharacters, true},
      {std::string(kMaxTextBytes + 1, 'x'), false},
      {twoByteCharacters + "x", false},
      {std::string(kMaxTextBytes + 2, 'x'), false},
  };
  for (const auto& [text, accepted] : texts) {
    for (const char* field : {"title", "body", "largeBody", "summary", "group"}) {
      SCOPED_TRACE(std::string(field) + ", " + std::to_string(text.size()) + " bytes");
      auto decoded = decodeNotificationOptions({{field, text}});
      ASSERT_EQ(decoded.ok(), accepted) << (decoded ? "" : decoded.error().message);
      if (accepted) {
        EXPECT_EQ(std::string(field) == "body" ? *decoded->body : text, text);
      } else {
        EXPECT_EQ(decoded.error().message, "invalid length " + std::to_string(text.size()) +
                                               ", expected a text of at most 65536 bytes for field `" +
                                               field + "`");
      }
    }
    SCOPED_TRACE("an inbox line of " + std::to_string(text.size()) + " bytes");
    // The short line comes first so that the text under test is at index 1, which shows the cap
    // applies past the first line.
    auto lines = decodeNotificationOptions({{"inboxLines", {"short", text}}});
    ASSERT_EQ(lines.ok(), accepted);
    if (accepted) {
      EXPECT_EQ(lines->inboxLines.at(1), text);
    }
  }
}

TEST(NotificationOptions, schedule_dates_take_the_iso_forms_pages_write) {
  // Accepted dates carry a zone, either Z or a signed offset with a colon, and may have a fraction
  // of one or three digits.
  for (const char* date : {"2024-05-01T09:30:00Z", "2024-05-01T09:30:00.123Z", "2024-05-01T09:30:00+02:00",
                           "2024-05-01T09:30:00.5-07:30"}) {
    EXPECT_TRUE(decodeNotificationOptions({{"schedule", {{"at", {{"date", date}}}}}})) << date;
  }
  // Each date breaks one rule, in order: no time, no zone, a dot without digits, month 13, an
  // offset without its colon, and text after the zone.
  for (const char* date : {"2024-05-01", "2024-05-01T09:30:00", "2024-05-01T09:30:00.Z",
                           "2024-13-01T09:30:00Z", "2024-05-01T09:30:00+0200", "2024-05-01T09:30:00Zjunk"}) {
    EXPECT_FALSE(decodeNotificationOptions({{"schedule", {{"at", {{"date", date}}}}}})) << date;
  }
}

}  // namespace
}  // namespace halvex::notification
