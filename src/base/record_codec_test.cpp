/*
 * Checks that one table of field readers gives the same outcome over JsonValue, which keeps
 * repeated keys, and over nlohmann::json. The readers are templates on the tree type, so a test
 * builds the table with flagFields for the tree at hand and passes it to decodeFields with a
 * default Flags to fill. Cases that decode compare the records; cases that fail compare the exact
 * error text.
 */
#include "base/record_codec.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "base/json_reader.h"

namespace halvex::base {
namespace {

// quiet is optional so that an absent key can be told from one given as false; loud cannot tell
// the two apart.
struct Flags {
  std::string name;
  std::optional<bool> quiet;
  bool loud = false;
};

// A text or a boolean read in the decoder's plain wording; null leaves the default.
template <class Json>
Result<void> readText(const Json& value, std::string& out) {
  // The branch for the other tree is discarded at compile time; it has to be, because the two
  // types have different accessors.
  if constexpr (std::is_same_v<Json, JsonValue>) {
    if (value.kind() != JsonValue::Kind::String) return invalidType(value, "a string");
    out = value.asString();
  } else {
    if (!value.is_string()) return invalidType(value, "a string");
    out = value.template get<std::string>();
  }
  return {};
}
template <class Json>
Result<void> readFlag(const Json& value, bool& out) {
  if constexpr (std::is_same_v<Json, JsonValue>) {
    if (value.isNull()) return {};
    if (value.kind() != JsonValue::Kind::Boolean) return invalidType(value, "a boolean");
    out = value.asBoolean();
  } else {
    if (value.is_null()) return {};
    if (!value.is_boolean()) return invalidType(value, "a boolean");
    out = value.template get<bool>();
  }
  return {};
}

template <class Json>
std::vector<FieldCodec<Flags, Json>> flagFields() {
  return {
      requiredCustomField<Flags, Json>("name", [](const Json& v, Flags& f) { return readText(v, f.name); }),
      customField<Flags, Json>("quiet",
                               [](const Json& v, Flags& f) -> Result<void> {
                                 // readFlag writes a plain bool, so the value passes through a
                                 // local and quiet is set only after the read succeeded.
                                 bool on = false;
                                 if (auto r = readFlag(v, on); !r) return r;
                                 f.quiet = on;
                                 return {};
                               }),
      customField<Flags, Json>("loud", [](const Json& v, Flags& f) { return readFlag(v, f.loud); },
                               {"be-loud"})};
}

// The same table read over either tree gives the same record, or the same first fault in table order.
TEST(RecordFields, ReadInTableOrderAlikeOverEitherTree) {
  // In the second text loud comes first and is wrong too, yet the fault expected is that of name,
  // which leads the table. The fourth gives loud once under its own name and once as be-loud; both
  // count as one field, reported as loud.
  const struct {
    const char* text;
    const char* error;  // nullptr: decodes
  } cases[] = {
      {R"({"name": "a", "be-loud": true, "other": [1]})", nullptr},
      {R"({"loud": 5, "name": 1})", "invalid type: integer `1`, expected a string"},
      {R"({"loud": true})", "missing field `name`"},
      {R"({"name": "a", "loud": true, "be-loud": false})", "duplicate field `loud`"},
      {R"({"name": "a", "quiet": "yes"})", R"(invalid type: string "yes", expected a boolean)"},
  };
  for (const auto& c : cases) {
    auto keeping = readJson(c.text);
    ASSERT_TRUE(keeping.ok()) << c.text;
    Flags fromTree;
    auto treeResult = decodeFields(*keeping, flagFields<JsonValue>(), fromTree);
    Flags fromLibrary;
    auto libraryResult =
        decodeFields(nlohmann::json::parse(c.text), flagFields<nlohmann::json>(), fromLibrary);
    if (c.error == nullptr) {
      ASSERT_TRUE(treeResult.ok()) << treeResult.error().message;
      ASSERT_TRUE(libraryResult.ok()) << libraryResult.error().message;
      EXPECT_EQ(fromTree.name, "a");
      EXPECT_TRUE(fromTree.loud);
      // The text has no quiet key, so the optional must stay empty rather than become false.
      EXPECT_FALSE(fromTree.quiet.has_value());
      EXPECT_EQ(fromLibrary.name, fromTree.name);
      EXPECT_EQ(fromLibrary.loud, fromTree.loud);
    } else {
      ASSERT_FALSE(treeResult.ok()) << c.text;
      ASSERT_FALSE(libraryResult.ok()) << c.text;
      EXPECT_EQ(treeResult.error().message, c.error) << c.text;
      EXPECT_EQ(libraryResult.error().message, c.error) << c.text;
    }
  }
}

// Only the tree that keeps repeated keys can tell a field given twice under one name.
TEST(RecordFields, AFieldRepeatedUnderOneNameIsADuplicateInTheTreeThatKeepsIt) {
  auto repeated = readJson(R"({"name": "a", "name": "b"})");
  ASSERT_TRUE(repeated.ok());
  Flags flags;
  EXPECT_EQ(decodeFields(*repeated, flagFields<JsonValue>(), flags).error().message,
            "duplicate field `name`");
}

}  // namespace
}  // namespace halvex::base
