/*
 * Drives readBounded with an artificial input that controls the piece size and counts the bytes
 * asked for and given. The cases cover input that fits, input over the cap and input that fails,
 * and the counters show how far reading went before a refusal.
 */
#include "ipc/input_limits.h"

#include <gtest/gtest.h>

namespace halvex::ipc {
namespace {

// An input of `size` bytes handed out in pieces of at most `piece` bytes; counts what it was asked for.
struct Input {
  std::size_t size;
  std::size_t piece;
  std::size_t given = 0;
  std::size_t asked = 0;
  bool failAtEnd = false;

  ReadSome reader() {
    return [this](char* buffer, std::size_t want) -> std::ptrdiff_t {
      asked += want;
      // Reaches zero once everything is given, which the reader reports as the end or, with
      // failAtEnd, as an error.
      std::size_t n = std::min({want, piece, size - given});
      if (n == 0 && failAtEnd) return -1;
      std::fill_n(buffer, n, 'b');
      given += n;
      return static_cast<std::ptrdiff_t>(n);
    };
  }
};

TEST(ReadBounded, ReadsAnInputUpToTheCapWhateverThePiecesItComesIn) {
  // [input size, piece size]
  const std::pair<std::size_t, std::size_t> cases[] = {{0, 1}, {1, 1}, {100, 7}, {100, 100}, {100, 1000}};
  for (auto [size, piece] : cases) {
    Input input{size, piece};
    Result<std::string> body = readBounded(input.reader(), 100);
    ASSERT_TRUE(body.ok()) << size << "/" << piece << ": " << body.error().message;
    EXPECT_EQ(*body, std::string(size, 'b'));
  }
}

TEST(ReadBounded, StopsOneBytePastTheCapAndKeepsNothing) {
  for (std::size_t piece : {1u, 7u, 101u, 1000u}) {
    Input input{1 << 20, piece};
    Result<std::string> body = readBounded(input.reader(), 100);
    ASSERT_FALSE(body.ok()) << piece;
    EXPECT_EQ(body.error().message, "request body is larger than 100 bytes");
    // With pieces of 7, fourteen reads give 98 bytes, then 3 are asked for and given: 101 in all.
    EXPECT_LE(input.given, 101u) << piece;
  }
  Input large{kMaxRequestBodyBytes + 1, 1 << 16};
  Result<std::string> body = readBounded(large.reader(), kMaxRequestBodyBytes);
  ASSERT_FALSE(body.ok());
  EXPECT_EQ(body.error().message, requestBodyTooLarge());
  EXPECT_EQ(requestBodyTooLarge(), "request body is larger than 16777216 bytes");
  // 256 full chunks of 64 KiB ask for exactly the cap, and the last read asks for one byte.
  EXPECT_LE(large.asked, kMaxRequestBodyBytes + 1);
}

TEST(ReadBounded, AnInputThatCannotBeReadIsRefused) {
  // Ten bytes arrive as 4, 4 and 2 before the failure.
  Input input{10, 4, 0, 0, true};
  Result<std::string> body = readBounded(input.reader(), 100);
  ASSERT_FALSE(body.ok());
  EXPECT_EQ(body.error().message, "request body could not be read");
}

}  // namespace
}  // namespace halvex::ipc
