/*
 * Checks both forms of guarded() by capturing standard error: a throwing body must yield the
 * fallback and one line, a normal one its own answer and silence.
 */
#include "base/c_boundary.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

namespace halvex::base {
namespace {

TEST(CBoundary, a_throwing_body_gives_the_fallback_and_one_line_naming_the_handler) {
  struct Case {
    void (*raise)();
    std::string line;
  };
  const Case cases[] = {
      {[] { throw std::runtime_error("no window"); }, "[halvex] delete-event failed: no window\n"},
      {[] { throw 7; }, "[halvex] delete-event failed with an exception of an unknown type\n"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    const int answer = guarded("delete-event", 0, [&]() -> int {
      c.raise();
      // Differs from the fallback 0, so the two answers cannot be confused.
      return 1;
    });
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
  }
}

TEST(CBoundary, a_body_that_returns_is_answered_as_it_is_and_writes_nothing) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(guarded("key-press-event", 0, [] { return 1; }), 1);
  int runs = 0;
  guarded("destroy", [&] { ++runs; });
  guarded("destroy", [&] {
    ++runs;
    throw std::bad_alloc();
  });
  EXPECT_EQ(runs, 2);
  // One line for three calls: only the throwing body wrote anything.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[halvex] destroy failed: std::bad_alloc\n");
}

}  // namespace
}  // namespace halvex::base
