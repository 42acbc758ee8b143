/*
 * Exercises buildContextOnLargeStack with a working builder, a failing builder and a thread
 * starter that fails. The first case runs in the test process and inspects the building thread
 * from inside. The other two end the process, so they run in a child whose exit status and
 * standard error are compared.
 */
#include "app/startup/context_thread.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "app/startup/child_process_for_tests.h"

namespace halvex::app {
namespace {

Result<ApplicationContext> realContext() {
  return buildApplicationContext({"workspace.example", ""}, {});
}

TEST(ContextThread, BuildsOnANamedThreadOfItsOwnWithAnEightMebibyteStack) {
  pthread_t builder{};
  std::size_t stackSize = 0;
  char name[16] = {};
  // The callback runs on the building thread, so pthread_self() here is that thread and not the
  // test's.
  const auto context = buildContextOnLargeStack([&] {
    builder = pthread_self();
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &stackSize);
    pthread_attr_destroy(&attributes);
    pthread_getname_np(pthread_self(), name, sizeof name);
    return realContext();
  });
  EXPECT_FALSE(pthread_equal(builder, pthread_self()));
  EXPECT_GE(stackSize, kContextStackSize);
  // Linux keeps at most 15 characters of a thread name; with the ending null they fill the 16-byte
  // buffer.
  EXPECT_EQ(std::string(name), "generated bridg");
  EXPECT_EQ(context.applicationUrl().href(), "https://workspace.example/app");
}

TEST(ContextThread, AFailedBuildPrintsThePanicLineAndExitsWith101) {
  const auto outcome = testing::runInChild([] {
    buildContextOnLargeStack([]() -> Result<ApplicationContext> { return fail("policy pattern broke"); });
  });
  EXPECT_EQ(outcome.exitStatus, 101);
  EXPECT_EQ(outcome.standardError,
            "policy pattern broke\nthe generated Bridge `Context` panicked during creation\n");
}

TEST(ContextThread, AThreadThatCannotStartIsFatal) {
  const auto outcome = testing::runInChild([] {
    // Returns an error number, as pthread_create does, without creating a thread.
    buildContextOnLargeStack(
        realContext, [](pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EAGAIN; });
  });
  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_EQ(outcome.standardError,
            "unable to create thread with 8MiB stack: Resource temporarily unavailable\n");
}

}  // namespace
}  // namespace halvex::app
