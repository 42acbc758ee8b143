#include "ipc/invoke_key.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "base/z85.h"

namespace halvex::ipc {
namespace {

TEST(InvokeKey, IsTwentyZ85CharactersOfSixteenFreshRandomBytes) {
  Result<std::string> first = makeInvokeKey();
  Result<std::string> second = makeInvokeKey();
  ASSERT_TRUE(first.ok() && second.ok());
  // Z85 writes five characters for every four bytes, so 16 bytes give 20.
  EXPECT_EQ(first->size(), 20u);
  EXPECT_NE(*first, *second);
  Result<std::vector<std::uint8_t>> bytes = z85::decode(*first);
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(bytes->size(), 16u);
}

// The comparison reads every character sent; a key of another length must never match, whatever its
// characters: the empty key, a prefix of the key, the key with more after it, the key twice.
TEST(InvokeKey, OnlyTheSameKeyOfTheSameLengthMatches) {
  const std::string key = "abcdeABCDE0123456789";
  const std::pair<std::string, bool> cases[] = {
      {key, true},
      {"", false},
      {key.substr(0, 1), false},
      {key.substr(0, key.size() - 1), false},
      {key + "a", false},
      {key + key.substr(0, 1), false},
      {key + key, false},
      {key + key + key, false},
      {"bcdeABCDE0123456789", false},
      {"abcdeABCDE012345678X", false},
      {"Xbcdeabcde0123456789", false},
      {std::string(20, '\0'), false},
  };
  for (const auto& [sent, matches] : cases) {
    EXPECT_EQ(sameInvokeKey(sent, key), matches) << '"' << sent << '"';
  }
  EXPECT_FALSE(sameInvokeKey("", "")) << "without a key nothing matches";
  EXPECT_FALSE(sameInvokeKey("a", ""));
}

}  // namespace
}  // namespace halvex::ipc
