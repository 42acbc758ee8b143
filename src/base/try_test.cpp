/*
 * Runs TRY inside a function with one value step and one void step, and checks both the result and
 * how far control got.
 */
#include "base/try.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace halvex {
namespace {

// Returns a move-only type, so a copy anywhere in TRY would not compile; calls shows whether the
// macro evaluates its argument more than once.
Result<std::unique_ptr<std::string>> made(bool ok, int& calls) {
  ++calls;
  if (!ok) return fail("not made");
  return std::make_unique<std::string>("made");
}

Result<void> done(bool ok) {
  if (!ok) return fail("not done");
  return {};
}

// Takes a move-only value through TRY, then runs a Result<void> step; records how far it got.
Result<std::size_t> both(bool makeOk, bool doOk, int& calls, int& reached) {
  std::unique_ptr<std::string> value = TRY(made(makeOk, calls));
  reached = 1;
  TRY(done(doOk));
  reached = 2;
  return value->size();
}

TEST(Try, TakesTheValueOrReturnsTheErrorFromTheCaller) {
  struct Case {
    bool makeOk;
    bool doOk;
    const char* error;  // null: succeeds
    int reached;
  };
  // A failure in made leaves reached at 0, one in done leaves it at 1, and full success gives 2
  // and the length of "made", 4.
  for (const Case& c :
       {Case{true, true, nullptr, 2}, Case{false, true, "not made", 0}, Case{true, false, "not done", 1}}) {
    int calls = 0;
    int reached = 0;
    Result<std::size_t> result = both(c.makeOk, c.doOk, calls, reached);
    EXPECT_EQ(calls, 1) << "the expression is evaluated once";
    EXPECT_EQ(reached, c.reached);
    if (c.error == nullptr) {
      ASSERT_TRUE(result.ok());
      EXPECT_EQ(*result, 4u);
    } else {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error().message, c.error);
    }
  }
}

}  // namespace
}  // namespace halvex
