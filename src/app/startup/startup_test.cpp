/*
 * Drives runApplication() from end to end against a fake host that records the calls it receives.
 * steps() supplies a working set of steps, and a test replaces only the ones it is about.
 * Successful runs happen in the test process, where the recorded events, window parameters and
 * keys can be read afterwards. Runs that end in a fatal error happen in a child process, and there
 * only the exit status and standard error are left to compare.
 */
#include "app/startup/startup.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>

#include "app/startup/child_process_for_tests.h"
#include "app/startup/fake_host_for_tests.h"
#include "ipc/invoke_key.h"

namespace halvex::app {
namespace {

// The program's own steps, for the host "workspace.example:8443", with a fixed invoke key and a setup hook
// that reports to `host`.
StartupSteps steps(testing::FakeHost& host, std::vector<std::string>* servicesSeen = nullptr) {
  StartupSteps s;
  s.makeInvokeKey = []() -> Result<std::string> { return std::string("abcdefghij0123456789"); };
  s.buildContext = [] { return buildApplicationContext({"workspace.example:8443", ""}, {}); };
  s.services = [&host] { return services::shippedServices({.host = &host}); };
  // Holds the host by reference and the service list by pointer, so both must outlive the run.
  s.setupHook = [&host, servicesSeen](const AppHandle& app) -> Result<void> {
    host.events.emplace_back("setupHook");
    if (servicesSeen) {
      for (const auto& service : app->services()) servicesSeen->push_back(service.name);
    }
    return {};
  };
  return s;
}

TEST(Startup, BuildsInOrderAndCreatesTheMainWindowBeforeTheSetupHookRuns) {
  testing::FakeHost host;
  // A status other than the default 0 shows that the loop's own result is returned.
  host.exitStatus = 7;
  std::vector<std::string> services;
  EXPECT_EQ(runApplication(host, steps(host, &services)), 7);
  // "run" and "ready done" enclose the ready callback, so the two entries between them happened
  // inside it, while the menu was installed before the loop began.
  EXPECT_EQ(host.events,
            (std::vector<std::string>{"installMenu", "run", "createMainWindow", "setupHook", "ready done"}));
  std::vector<std::string> listed;
  for (const auto& service : services::shippedServices()) listed.push_back(service.name);
  EXPECT_EQ(services, listed) << "registered in the order of the list";
}

TEST(Startup, TheMainWindowComesFromTheBuiltInRecordAndLoadsTheApplicationUrl) {
  testing::FakeHost host;
  ASSERT_EQ(runApplication(host, steps(host)), 0);
  // Asserted, because front() on an empty list would be undefined.
  ASSERT_EQ(host.specs.size(), 1u);
  const host::MainWindowParams& params = host.specs.front();
  EXPECT_EQ(params.url, "https://workspace.example:8443/app");
  EXPECT_EQ(params.window.label, "main");
  EXPECT_EQ(params.window.title, "Halvex");
  EXPECT_EQ(params.window.width, 1360);
  EXPECT_EQ(params.window.height, 860);
  EXPECT_EQ(params.window.minWidth, 800.0);
  EXPECT_EQ(params.window.minHeight, 600.0);
  ASSERT_TRUE(params.window.backgroundColor.has_value());
  EXPECT_EQ(params.window.backgroundColor->red, 255);
  EXPECT_EQ(params.window.backgroundColor->alpha, 255);
  EXPECT_NE(params.bridge, nullptr);

  bool keyEmbedded = false;
  bool notificationScript = false;
  // Relies on the notification service being first in the list and having a page script.
  const std::string notification = *services::shippedServices().front().pageScript;
  for (const auto& script : params.scripts) {
    // Searches inside each source, because the key and the page script may be embedded in a larger
    // script.
    keyEmbedded = keyEmbedded || script.source.find("abcdefghij0123456789") != std::string::npos;
    notificationScript = notificationScript || script.source.find(notification) != std::string::npos;
    EXPECT_TRUE(script.mainFrameOnly);
  }
  EXPECT_TRUE(keyEmbedded) << "the invoke script carries this run's key";
  EXPECT_TRUE(notificationScript) << "service page scripts are injected";
}

TEST(Startup, EveryRunMakesItsOwnInvokeKeyAndKeepsItForTheWholeRun) {
  std::vector<std::string> keys;
  for (int run = 0; run < 2; ++run) {
    testing::FakeHost host;
    StartupSteps s = steps(host);
    // Swaps the fixed key for the real generator; with the fixed one both runs would have the same
    // key.
    s.makeInvokeKey = ipc::makeInvokeKey;
    s.setupHook = [&keys](const AppHandle& app) -> Result<void> {
      keys.push_back(app->invokeKey());
      // The key that the handle reports must also be the one written into the invoke script.
      EXPECT_NE(app->invokeScript().find(app->invokeKey()), std::string::npos);
      return {};
    };
    ASSERT_EQ(runApplication(host, s), 0);
  }
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].size(), 20u);
  EXPECT_NE(keys[0], keys[1]);
}

TEST(Startup, EachFatalPathEndsTheProcessWithItsMessageAndStatus) {
  // Each case starts from working steps and breaks one thing, so the expected text and status
  // belong to that step. breakIt also receives the host, because the window failure is set there
  // and not in the steps.
  struct Case {
    const char* what;
    std::function<void(StartupSteps&, testing::FakeHost&)> breakIt;
    int status;
    std::string standardError;
  };
  const std::vector<Case> cases = {
      {"invoke key",
       [](StartupSteps& s, testing::FakeHost&) {
         s.makeInvokeKey = []() -> Result<std::string> {
           return fail("getentropy: Function not implemented");
         };
       },
       1, "failed to make the invoke key: getentropy: Function not implemented\n"},
      {"reserved name",
       [](StartupSteps& s, testing::FakeHost&) {
         // The list holds nothing but the reserved name, so the very first registration is
         // refused.
         s.services = [] {
           services::ServiceRecord core;
           core.name = "core";
           return std::vector<services::ServiceRecord>{core};
         };
       },
       1, "`core` is not a valid plugin name: \"core\" and \"bridge\" are reserved\n"},
      {"context thread",
       [](StartupSteps& s, testing::FakeHost&) {
         s.startThread = [](pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EAGAIN; };
       },
       1, "unable to create thread with 8MiB stack: Resource temporarily unavailable\n"},
      {"context build",
       [](StartupSteps& s, testing::FakeHost&) {
         // The one case with status 101; the builder's message comes first, then the fixed panic
         // line.
         s.buildContext = []() -> Result<ApplicationContext> { return fail("bad host"); };
       },
       101, "bad host\nthe generated Bridge `Context` panicked during creation\n"},
      {"service setup",
       [](StartupSteps& s, testing::FakeHost&) {
         s.services = [] {
           services::ServiceRecord broken;
           broken.name = "opener";
           // Setup runs during the application build, so its error gets the "error while running"
           // prefix and not the one used for windows and the hook.
           broken.setup = [](services::ServiceContext&) -> Result<void> { return fail("scope"); };
           return std::vector<services::ServiceRecord>{broken};
         };
       },
       1, "error while running Halvex application: scope\n"},
      {"window", [](StartupSteps&, testing::FakeHost& host) { host.windowError = "scheme refused"; }, 1,
       "Failed to setup app: scheme refused\n"},
      {"setup hook",
       [](StartupSteps& s, testing::FakeHost&) {
         s.setupHook = [](const AppHandle&) -> Result<void> { return fail("hook"); };
       },
       1, "Failed to setup app: hook\n"},
  };
  for (const auto& c : cases) {
    // A child is needed because the fatal path ends the whole process. Host and steps are made
    // inside it, so no case can affect the next.
    const auto outcome = testing::runInChild([&c] {
      testing::FakeHost host;
      StartupSteps s = steps(host);
      c.breakIt(s, host);
      runApplication(host, s);
    });
    EXPECT_EQ(outcome.exitStatus, c.status) << c.what;
    EXPECT_EQ(outcome.standardError, c.standardError) << c.what;
  }
}

TEST(Startup, AFailedBuildNeverStartsTheEventLoop) {
  const auto outcome = testing::runInChild([] {
    testing::FakeHost host;
    StartupSteps s = steps(host);
    s.services = [] {
      services::ServiceRecord broken;
      broken.name = "updater";
      broken.setup = [](services::ServiceContext&) -> Result<void> { return fail("no"); };
      return std::vector<services::ServiceRecord>{broken};
    };
    s.setupHook = [](const AppHandle&) -> Result<void> {
      // If the ready callback ran, this line would land in the captured standard error and the
      // exact comparison below would fail.
      std::fputs("setup hook ran\n", stderr);
      return {};
    };
    runApplication(host, s);
  });
  EXPECT_EQ(outcome.standardError, "error while running Halvex application: no\n");
}

TEST(Startup, TheApplicationsSetupHookReturnsAtOnce) {
  testing::FakeHost host;
  StartupSteps s = steps(host);
  // Replaces the recording hook with the program's own, so "setupHook" is not among the events of
  // this run. The shipped services stay in place, because the hook reads state from the
  // application.
  s.setupHook = [](const AppHandle& app) { return applicationSetup(app, update::steadyClock()); };
  EXPECT_EQ(runApplication(host, s), 0);
  // The fake host adds this entry after the ready callback returns, so the hook has come back by
  // then.
  EXPECT_EQ(host.events.back(), "ready done");
}

}  // namespace
}  // namespace halvex::app
