/*
 * Checks encode and decode against fixed texts, against each other, and on input they must refuse.
 * The fixed texts pin the byte order and the alphabet, which a round trip alone would not.
 */
#include "base/z85.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace halvex::z85 {
namespace {

TEST(Z85, EncodesTheReferenceVectorOfTheZeroMqDescription) {
  const std::vector<std::uint8_t> bytes = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  Result<std::string> text = encode(bytes);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, "HelloWorld");
}

TEST(Z85, EncodesTheExtremeWordsWithTheFirstAndLastDigits) {
  EXPECT_EQ(*encode(std::vector<std::uint8_t>{0, 0, 0, 0}), "00000");
  EXPECT_EQ(*encode(std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}), "%nSc0");
}

TEST(Z85, RoundTripsSixteenBytesIntoTwentyCharacters) {
  std::vector<std::uint8_t> bytes;
  // The values run 3, 20, 37 up to 241; the last, 258, wraps to 2 in the cast.
  for (int i = 0; i < 16; ++i) bytes.push_back(static_cast<std::uint8_t>(i * 17 + 3));
  Result<std::string> text = encode(bytes);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(text->size(), 20u);
  Result<std::vector<std::uint8_t>> back = decode(*text);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, bytes);
}

TEST(Z85, RefusesLengthsOutsideWholeGroupsAndForeignCharacters) {
  EXPECT_FALSE(encode(std::vector<std::uint8_t>{1, 2, 3}).ok());
  EXPECT_FALSE(decode("Hell").ok());
  // Five characters pass the length check, so the refusal comes from the table lookup of the
  // quote.
  EXPECT_FALSE(decode("Hell\"").ok());
  // '%' is digit 82, so the group is 82 * 52822061 = 4331409002.
  EXPECT_FALSE(decode("%%%%%").ok());  // above 2^32 - 1
}

}  // namespace
}  // namespace halvex::z85
