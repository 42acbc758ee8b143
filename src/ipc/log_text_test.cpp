#include "ipc/log_text.h"

#include <gtest/gtest.h>

namespace halvex::ipc {
namespace {

TEST(QuotedPrefix, QuotesAndEscapesEverythingOutsidePrintableAscii) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", R"("plain")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"line\nbreak\r", R"("line\nbreak\r")"},
      {"\x1b[2J", R"("\u001b[2J")"},
      {"\xC2\x9B"
       "31m",
       R"("\u009b31m")"},  // C1 control sequence introducer
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", R"("caf\u00e9 \ud83d\ude00")"},
      {"bad\xFF", R"("bad\ufffd")"},
      {"", R"("")"},
  };
  for (const auto& [text, quoted] : cases) EXPECT_EQ(quotedPrefix(text, 64), quoted) << text;
}

TEST(QuotedPrefix, CutsLongTextAtACharacterBoundaryAndSaysSo) {
  EXPECT_EQ(quotedPrefix("abcdef", 6), R"("abcdef")");
  EXPECT_EQ(quotedPrefix("abcdefg", 6), R"("abcdef" (cut, 7 bytes in all))");
  // "é" takes bytes 5 and 6; a cut after byte 5 leaves it out.
  EXPECT_EQ(quotedPrefix("abcd\xC3\xA9xyz", 5), R"("abcd" (cut, 9 bytes in all))");
  EXPECT_EQ(quotedPrefix("abcd\xC3\xA9xyz", 6), R"("abcd\u00e9" (cut, 9 bytes in all))");
  // A four-byte character cut after any of its first three bytes.
  for (std::size_t cut : {1u, 2u, 3u}) {
    EXPECT_EQ(quotedPrefix("\xF0\x9F\x98\x80z", cut), R"("" (cut, 5 bytes in all))") << cut;
  }
  std::string huge(1 << 20, '\x01');
  EXPECT_LT(quotedPrefix(huge, 32).size(), 32u * 6 + 40);
}

}  // namespace
}  // namespace halvex::ipc
