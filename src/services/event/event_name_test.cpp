/*
 * Tests the name rule on its own, then the two wordings a refusal can take.
 */
#include "services/event/event_name.h"

#include <gtest/gtest.h>

#include <string>

namespace halvex::event {
namespace {

// The accepted rows cover letters, each numeric category and the four marks; the refused ones
// cover other punctuation, control characters, symbols and broken UTF-8. The row with an embedded
// zero byte passes its length explicitly, since the literal alone would end at "a" and be valid.
TEST(EventName, letters_and_digits_of_any_script_and_four_marks_pass_everything_else_fails) {
  struct Case {
    std::string name;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"bridge://resize", true},
      {"a-b/c:d_e", true},
      {"Grüße", true},
      {"名前", true},
      {"\u0663\u0664", true},  // Arabic-Indic digits (Nd)
      {"\u216B", true},        // Roman numeral twelve (Nl)
      {"x\u00B2", true},       // superscript two (No)
      {"a b", false},
      {"a.b", false},
      {"a'b", false},
      {"a\\b", false},
      {"a\nb", false},
      {"a\u2028b", false},          // line separator: it would end a script line
      {"\xF0\x9F\x98\x80", false},  // an emoji is no letter
      {"\xFF", false},              // not UTF-8
      {"a\xC3", false},             // a cut-off sequence
      {std::string("a\0b", 3), false},
  };
  for (const Case& c : cases) EXPECT_EQ(isValidEventName(c.name), c.valid) << c.name;
}

TEST(EventName, decoding_the_page_argument_gives_the_rule_message_or_the_type_message) {
  EXPECT_EQ(*decodeEventName("bridge://resize"), "bridge://resize");
  EXPECT_EQ(decodeEventName("a b").error().message,
            "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.");
  // The type is checked before the rule, so a number or null is told what was expected instead of
  // which characters are allowed.
  EXPECT_EQ(decodeEventName(5).error().message, "invalid type: integer `5`, expected a string");
  EXPECT_EQ(decodeEventName(nullptr).error().message, "invalid type: null, expected a string");
}

TEST(EventName, native_emits_name_the_refused_name) {
  // Unlike the page's message, the native one ends with the name itself.
  EXPECT_EQ(invalidNativeEventName("a b").message,
            "only alphanumeric, '-', '/', ':', '_' permitted for event names: a b");
}

}  // namespace
}  // namespace halvex::event
