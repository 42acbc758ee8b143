/*
 * Compares complete fault messages and field lookups against fixed wording, over both JSON trees.
 * Texts mostly pass through tree(), whose result keeps repeated keys, so the duplicate cases reach
 * findField intact. nlohmann::json values come in where the other tree must give the same answer,
 * and the closing test carries values from one tree to the other and back.
 */
#include "base/json_fields.h"

#include <gtest/gtest.h>

#include "base/json_reader.h"

namespace halvex::base {
namespace {

JsonValue tree(std::string_view text) {
  auto read = readJson(text);
  EXPECT_TRUE(read.ok()) << text;
  // EXPECT lets the test go on after a refused text, so a null is returned rather than reading a
  // result that holds an error.
  return read.ok() ? *read : JsonValue::null();
}

TEST(JsonFields, a_value_is_described_alike_from_either_tree) {
  // 18446744073709551615 is 2^64 - 1, too large for a signed 64-bit integer, so it exercises the
  // unsigned kind, while -5 needs the signed one.
  const std::pair<const char*, const char*> cases[] = {
      {"null", "null"},
      {"true", "boolean `true`"},
      {"-5", "integer `-5`"},
      {"18446744073709551615", "integer `18446744073709551615`"},
      {"1.5", "floating point `1.5`"},
      {R"("a\"b")", R"(string "a\"b")"},
      {"[1]", "sequence"},
      {R"({"a": 1})", "map"},
  };
  for (const auto& [text, described] : cases) {
    EXPECT_EQ(describeJson(tree(text)), described) << text;
    EXPECT_EQ(describeJson(nlohmann::json::parse(text)), described) << text;
  }
  EXPECT_EQ(invalidType(tree("[]"), "a string").message, "invalid type: sequence, expected a string");
  EXPECT_EQ(invalidValue(nlohmann::json(300), "u8").message, "invalid value: integer `300`, expected u8");
}

TEST(JsonFields, field_messages_name_the_field_and_what_was_expected) {
  EXPECT_EQ(missingField("pubkey").message, "missing field `pubkey`");
  EXPECT_EQ(duplicateField("cmd").message, "duplicate field `cmd`");
  // The wording turns on how many names are accepted: two are joined by `or`, none has a phrase of
  // its own, three follow `one of`, and one stands alone.
  EXPECT_EQ(unknownField("z", {"x", "y"}).message, "unknown field `z`, expected `x` or `y`");
  EXPECT_EQ(unknownField("z", {}).message, "unknown field `z`, expected there are no fields");
  EXPECT_EQ(unknownVariant("loud", {"basicUi", "quiet", "passive"}).message,
            "unknown variant `loud`, expected one of `basicUi`, `quiet`, `passive`");
  EXPECT_EQ(unknownVariant("b", {"a"}).message, "unknown variant `b`, expected `a`");
}

TEST(JsonFields, a_field_given_twice_under_any_of_its_names_is_a_duplicate) {
  struct Case {
    const char* text;
    const char* error;  // nullptr: found once
  };
  // Repeating `other` is no fault, as only the looked-up field counts. The message gives the main
  // name even when the alias alone was repeated.
  const Case cases[] = {
      {R"({"version": "1"})", nullptr},
      {R"({"name": "1"})", nullptr},
      {R"({"other": 1, "other": 2, "version": "1"})", nullptr},
      {R"({"version": "1", "version": "1"})", "duplicate field `version`"},
      {R"({"name": "1", "version": "1"})", "duplicate field `version`"},
      {R"({"name": "1", "name": "2"})", "duplicate field `version`"},
  };
  for (const Case& c : cases) {
    const auto parsed = tree(c.text);  // the field found points into it
    auto found = findField(parsed, "version", {"name"});
    if (c.error == nullptr) {
      ASSERT_TRUE(found.ok()) << c.text;
      ASSERT_NE(*found, nullptr) << c.text;
      EXPECT_EQ((*found)->asString(), "1");
    } else {
      ASSERT_FALSE(found.ok()) << c.text;
      EXPECT_EQ(found.error().message, c.error) << c.text;
    }
  }
  // The tree is a temporary that ends with this statement, so the result may be compared with null
  // but not followed.
  auto absent = findField(tree(R"({"a": 1})"), "version");
  ASSERT_TRUE(absent.ok());
  EXPECT_EQ(*absent, nullptr);
}

TEST(JsonValue, converts_to_and_from_the_library_value) {
  const nlohmann::json value = nlohmann::json::parse(R"({"a": [1, -2, 2.5, "s", null, false], "b": {}})");
  EXPECT_EQ(JsonValue::fromJson(value).toJson(), value);
  // JSON has no binary kind, so the bytes 1 and 2 come back as the array [1,2].
  EXPECT_EQ(JsonValue::fromJson(nlohmann::json::binary({1, 2})).toJson(), nlohmann::json::array({1, 2}));
}

}  // namespace
}  // namespace halvex::base
