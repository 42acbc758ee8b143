#include "base/ascii.h"

#include <gtest/gtest.h>

namespace halvex::base {
namespace {

TEST(Ascii, only_ascii_letters_fold_when_comparing) {
  struct Case {
    std::string_view a;
    std::string_view b;
    bool equal;
  };
  const Case cases[] = {
      {"Bridge-Callback", "bridge-callback", true},
      {"ACCEPT", "accept", true},
      {"", "", true},
      {"accept", "accept ", false},
      {"[", "{", false},        // 0x5B and 0x7B differ by the case bit but are not letters
      {"@", "`", false},        // likewise 0x40 and 0x60
      {"\xC4", "\xE4", false},  // Latin-1 Ä and ä are not ASCII
  };
  for (const Case& c : cases) EXPECT_EQ(equalsIgnoringAsciiCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
  EXPECT_EQ(asciiLowercase("Application/JSON; X=\xC4"), "application/json; x=\xC4");
}

TEST(Ascii, http_tokens_are_letters_digits_and_the_listed_symbols) {
  for (char c : std::string_view("azAZ09!#$%&'*+-.^_`|~")) EXPECT_TRUE(isHttpTokenChar(c)) << c;
  for (char c : std::string_view(" \t\"(),/:;<=>?@[\\]{}\x7f\x01\xC4")) EXPECT_FALSE(isHttpTokenChar(c)) << c;
  EXPECT_FALSE(isHttpTokenChar('\0'));
  EXPECT_TRUE(isHttpToken("X-Custom_Header.1"));
  EXPECT_FALSE(isHttpToken(""));
  EXPECT_FALSE(isHttpToken("bad header"));
}

}  // namespace
}  // namespace halvex::base
