#include "ipc/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace halvex::ipc {
namespace {

// `pattern` with every '~' written as U+FFFD.
std::string withReplacements(std::string_view pattern) {
  std::string out;
  for (char c : pattern) out += c == '~' ? std::string_view("\xEF\xBF\xBD") : std::string_view(&c, 1);
  return out;
}

TEST(Utf8, EachMaximalInvalidSubpartBecomesOneReplacement) {
  struct Case {
    std::string text;
    std::string_view valid;  // '~' stands for U+FFFD
  };
  // The examples of the Unicode Standard's "maximal subpart" rule (chapter 3, U+FFFD substitution), and the
  // edges of each lead byte's range.
  const Case cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64", "a~~~b~c~~d"},
      {"\xC0\xAF", "~~"},            // overlong lead bytes are never valid
      {"\xE0\x80\xAF", "~~~"},       // overlong three-byte form
      {"\xED\xA0\x80", "~~~"},       // a surrogate
      {"\xF4\x90\x80\x80", "~~~~"},  // above U+10FFFF
      {"\xF5", "~"},
      {"\xE2\x82", "~"},  // cut short at the end: one subpart
      {"\xF0\x9F\x98", "~"},
      {std::string("a\0b", 3), std::string_view("a\0b", 3)},
  };
  for (const Case& c : cases) {
    const std::string valid = withReplacements(c.valid);
    EXPECT_EQ(toValidUtf8(c.text), valid) << testing::PrintToString(c.text);
    EXPECT_EQ(isValidUtf8(c.text), c.text == valid) << testing::PrintToString(c.text);
  }
}

}  // namespace
}  // namespace halvex::ipc
