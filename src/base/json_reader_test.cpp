/*
 * Runs the same texts through readJson and readJsonValue and checks that they accept and refuse
 * alike, with the same message. The first two tests cover what a successful read keeps, where the
 * readers differ on repeated keys. The others cover refusals for depth, for the number of values
 * and for bad syntax. Expected limits are worked out from the constants in the header, so changing
 * a constant there means recomputing the numbers here.
 */
#include "base/json_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace halvex::base {
namespace {

// Brackets balance, so the text is valid JSON at any depth above zero and depth alone decides the
// outcome: nested(2) is "[[]]".
std::string nested(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

TEST(JsonReader, the_tree_keeps_every_member_in_document_order_repeats_included) {
  // The repeated "b" has a different type each time, so a merged or reordered member would show.
  // Its number is the largest unsigned 64-bit value, which a signed integer or a double could not
  // hold exactly.
  auto tree = readJson(R"({"b": 1, "a": [true, null, -2, 3.5, "x"], "b": {"c": 18446744073709551615}})");
  ASSERT_TRUE(tree.ok()) << tree.error().message;
  ASSERT_EQ(tree->kind(), JsonValue::Kind::Object);
  const auto& members = tree->members();
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[0].first, "b");
  EXPECT_EQ(members[1].first, "a");
  EXPECT_EQ(members[2].first, "b");
  // Equality compares kinds as well as contents: the negative number must arrive as Integer and
  // 3.5 as Float.
  EXPECT_EQ(members[1].second,
            JsonValue::array({JsonValue::boolean(true), JsonValue::null(), JsonValue::integer(-2),
                              JsonValue::floating(3.5), JsonValue::string("x")}));
  EXPECT_EQ(members[2].second.members()[0].second, JsonValue::unsignedInteger(18446744073709551615u));
}

TEST(JsonReader, a_value_read_whole_keeps_the_last_of_a_repeated_key) {
  const std::string text = R"({"a": 1, "b": [1, {"c": "d"}], "a": 2})";
  auto value = readJsonValue(text);
  ASSERT_TRUE(value.ok()) << value.error().message;
  // The library's own parser also lets a later key overwrite an earlier one, so it serves as the
  // reference.
  EXPECT_EQ(*value, nlohmann::json::parse(text));
  EXPECT_EQ((*value)["a"], 2);
  // Both readers agree once the repeat is resolved the same way.
  EXPECT_EQ(readJson(text)->toJson(), *value);
}

TEST(JsonReader, nesting_is_capped_at_one_depth_for_both_readers) {
  // An opening bracket is refused when 128 containers are already open. The 128th still finds 127
  // and passes; the 129th does not.
  const std::string deepest = nested(kMaxJsonDepth);
  const std::string tooDeep = nested(kMaxJsonDepth + 1);
  EXPECT_TRUE(readJson(deepest).ok());
  EXPECT_TRUE(readJsonValue(deepest).ok());
  // In the second text the object takes one level, so the 128th of its 100000 brackets is refused
  // and the rest are never read.
  for (const std::string& text : {tooDeep, "{\"a\": " + nested(100000) + "}"}) {
    JsonFailure failure;
    auto tree = readJson(text, &failure);
    ASSERT_FALSE(tree.ok());
    EXPECT_EQ(tree.error().message, "recursion limit exceeded");
    // A refused nesting carries no position, so this form is the bare reason.
    EXPECT_EQ(failure.withPosition(), "recursion limit exceeded");
    auto value = readJsonValue(text);
    ASSERT_FALSE(value.ok());
    EXPECT_EQ(value.error().message, "recursion limit exceeded");
  }
}

TEST(JsonReader, both_readers_build_no_more_values_than_the_texts_budget) {
  // A list of n zeros takes 2n + 1 bytes and n + 1 values, which makes it dense enough to outrun
  // its budget. It needs a count of at least 1, as the first zero is written before the loop.
  auto zeros = [](std::size_t count) {
    std::string list = "[0";
    for (std::size_t i = 1; i < count; ++i) list += ",0";
    return list + "]";
  };
  struct Case {
    std::string text;
    std::string refusal;  // empty: read
  };
  // A text of n bytes may hold 4096 + n / 4 values, at most 1048576; the array counts as one.
  const Case cases[] = {
      {zeros(4095), ""},                         // 8191 bytes: 6143 values allowed
      {zeros(14096), "more than 11144 values"},  // 28193 bytes
      {"{\"a\": " + zeros(14096) + "}", "more than 11146 values"},
      {"[" + std::string(20000, ' ') + "0]", ""},    // blanks make the text longer, not the tree
      {zeros(1100000), "more than 554096 values"},   // 2200001 bytes
      {zeros(2100000), "more than 1048576 values"},  // 4200001 bytes: the absolute limit
  };
  // One refusal string serves both the message and the withPosition() form, because a budget
  // refusal has no position to append.
  for (const Case& c : cases) {
    JsonFailure failure;
    auto tree = readJson(c.text, &failure);
    auto value = readJsonValue(c.text);
    if (c.refusal.empty()) {
      EXPECT_TRUE(tree.ok()) << tree.error().message;
      EXPECT_TRUE(value.ok()) << value.error().message;
      continue;
    }
    ASSERT_FALSE(tree.ok());
    EXPECT_EQ(tree.error().message, c.refusal);
    EXPECT_EQ(failure.withPosition(), c.refusal);
    ASSERT_FALSE(value.ok());
    EXPECT_EQ(value.error().message, c.refusal);
  }
}

TEST(JsonReader, a_text_that_is_not_json_is_refused_with_the_parser_message_and_position) {
  struct Case {
    const char* text;
    const char* message;       // the start of the displayed text
    const char* withPosition;  // the end of the "{reason} at line {l} column {c}" form
  };
  // Columns count up to the byte that broke the syntax. In the first text "n" could begin null, so
  // the parser stops at the "o" in column 15; likewise "tr" could begin true, so " trailing" fails
  // at its "a" in column 12. For the empty text the message says column 1 while the position,
  // having read nothing, says 0.
  const Case cases[] = {
      {"{\n  \"version\": nope\n}", "parse error at line 2, column 15: syntax error", " at line 2 column 15"},
      {"", "parse error at line 1, column 1: syntax error", " at line 1 column 0"},
      {"<html>", "parse error at line 1, column 1: syntax error", " at line 1 column 1"},
      {R"({"a": 1} trailing)", "parse error at line 1, column 12: syntax error", " at line 1 column 12"},
      {R"({"a": 1,})", "parse error at line 1, column 9: syntax error", " at line 1 column 9"},
      {"[\"\xff\"]", "parse error at line 1, column 3: syntax error", " at line 1 column 3"},
      {"[1e400]", "number overflow parsing '1e400'", "number overflow parsing '1e400' at line 1 column 6"},
  };
  for (const Case& c : cases) {
    JsonFailure failure;
    auto tree = readJson(c.text, &failure);
    ASSERT_FALSE(tree.ok()) << c.text;
    EXPECT_TRUE(tree.error().message.starts_with(c.message)) << tree.error().message;
    EXPECT_EQ(failure.message, tree.error().message);
    // The reason must have lost the parser's position prefix, or withPosition() would state the
    // place twice.
    EXPECT_FALSE(failure.reason.starts_with("parse error")) << failure.reason;
    EXPECT_TRUE(failure.withPosition().ends_with(c.withPosition)) << failure.withPosition();
    EXPECT_EQ(readJsonValue(c.text).error().message, tree.error().message) << c.text;
  }
}

}  // namespace
}  // namespace halvex::base
