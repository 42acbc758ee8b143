/*
 * Checks that two invoke keys differ and that a key decodes back to its raw bytes.
 */
#include "ipc/invoke_key.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace halvex::ipc
