/*
 * Exercises Builder against a FakeHost that records calls instead of opening real windows. The
 * registration tests inspect the list directly; the others register small records, consume the
 * builder with build() and compare what the setups saw with what the host recorded. They share one
 * context helper, which runs the real context builder, so the expected package, updater section
 * and opener scope come from the program's own configuration. The closing test looks at the built
 * Application: its typed state and its service lookup.
 */
#include "app/startup/builder.h"

#include <gtest/gtest.h>

#include "app/startup/fake_host_for_tests.h"

namespace halvex::app {
namespace {

// Sets only the name and the optional script. A test that needs a setup or a command adds it,
// since build() skips a record without a setup.
services::ServiceRecord record(std::string name, std::optional<std::string> script = std::nullopt) {
  services::ServiceRecord r;
  r.name = std::move(name);
  r.pageScript = std::move(script);
  return r;
}

std::vector<std::string> namesOf(const std::vector<services::ServiceRecord>& services) {
  std::vector<std::string> names;
  for (const auto& s : services) names.push_back(s.name);
  return names;
}

// The first setting is the service host, which the opener's scope test expects to find again
// inside its allowed URL.
std::shared_ptr<const ApplicationContext> context() {
  auto built = buildApplicationContext({"workspace.example", ""}, {});
  EXPECT_TRUE(built.ok());
  return std::make_shared<const ApplicationContext>(std::move(built).value());
}

TEST(Builder, KeepsRegistrationOrderAndTheLastRegistrationOfANameWinsAtItsLaterPosition) {
  Builder builder("k");
  // `auto r` copies each element, because an initializer list holds its elements as const and they
  // could not be moved from.
  for (auto r : {record("a", "first a"), record("b"), record("c"), record("a", "second a")}) {
    ASSERT_TRUE(builder.registerService(std::move(r)).ok());
  }
  // After a, b, c the second "a" erases the first, leaving b, c, and is appended: b, c, a. The
  // script then shows that the new record was kept, not the old one moved to the end.
  EXPECT_EQ(namesOf(builder.services()), (std::vector<std::string>{"b", "c", "a"}));
  EXPECT_EQ(builder.services().back().pageScript, "second a");
}

TEST(Builder, RefusesTheReservedNamesAndKeepsTheListUnchanged) {
  Builder builder("k");
  // One accepted record beforehand lets the final comparison show that a refusal neither adds nor
  // removes anything.
  ASSERT_TRUE(builder.registerService(record("notification")).ok());
  for (const char* reserved : {"core", "bridge"}) {
    auto registered = builder.registerService(record(reserved));
    ASSERT_FALSE(registered.ok()) << reserved;
    EXPECT_NE(registered.error().message.find("valid plugin"), std::string::npos);
    EXPECT_NE(registered.error().message.find(std::string("`") + reserved + "`"), std::string::npos);
  }
  EXPECT_TRUE(builder.registerService(record("Core")).ok()) << "names are compared exactly";
  EXPECT_EQ(namesOf(builder.services()), (std::vector<std::string>{"notification", "Core"}));
}

TEST(Builder, PreparesTheInvokeScriptWithTheKey) {
  // A long key, because a search for "k" would match ordinary script text whether or not the key
  // was embedded.
  Builder builder("0123456789abcdefghij");
  EXPECT_EQ(builder.invokeKey(), "0123456789abcdefghij");
  EXPECT_NE(builder.invokeScript().find("0123456789abcdefghij"), std::string::npos);
}

TEST(Builder, RunsEachSetupInRegistrationOrderWithItsOwnSectionThenInstallsTheMenu) {
  testing::FakeHost host;
  Builder builder("k");
  std::vector<std::string> calls;
  for (const char* name : {"dialog", "updater", "opener"}) {
    services::ServiceRecord r = record(name);
    // Capturing locals by reference works because the setups run inside build(), while those
    // locals are alive; `name` is copied since the loop variable changes.
    r.setup = [&calls, &host, name](services::ServiceContext& service) -> Result<void> {
      EXPECT_TRUE(host.events.empty()) << "setups run before the menu is installed";
      calls.push_back(std::string(name) + (service.config ? " with section" : " without section"));
      return {};
    };
    ASSERT_TRUE(builder.registerService(std::move(r)).ok());
  }
  auto app = std::move(builder).build(context(), host);
  ASSERT_TRUE(app.ok()) << app.error().message;
  EXPECT_EQ(calls, (std::vector<std::string>{"dialog without section", "updater with section",
                                             "opener without section"}));
  // installMenu alone: build() neither enters the loop nor creates a window, both of which the
  // fake would have recorded.
  EXPECT_EQ(host.events, (std::vector<std::string>{"installMenu"}));
  ASSERT_TRUE(host.installedMenu.has_value());
  EXPECT_FALSE(host.installedMenu->submenus.empty());
  EXPECT_EQ((*app)->invokeKey(), "k");
}

TEST(Builder, StopsAtTheFirstFailingSetupAndReturnsItsError) {
  testing::FakeHost host;
  Builder builder("k");
  bool laterRan = false;
  services::ServiceRecord failing = record("first");
  failing.setup = [](services::ServiceContext&) -> Result<void> { return fail("first broke"); };
  services::ServiceRecord later = record("second");
  later.setup = [&laterRan](services::ServiceContext&) -> Result<void> {
    laterRan = true;
    return {};
  };
  ASSERT_TRUE(builder.registerService(std::move(failing)).ok());
  ASSERT_TRUE(builder.registerService(std::move(later)).ok());
  auto app = std::move(builder).build(context(), host);
  ASSERT_FALSE(app.ok());
  EXPECT_EQ(app.error().message, "first broke");
  EXPECT_FALSE(laterRan);
  EXPECT_TRUE(host.events.empty()) << "no menu after a failed build";
}

// A setup sees the application only through its context: the package, the application's state store and
// the main thread's loop.
TEST(Builder, GivesEachSetupThePackageTheApplicationStoreAndTheMainThreadPoster) {
  testing::FakeHost host;
  Builder builder("k");
  services::ServiceRecord keeper = record("keeper");
  keeper.setup = [](services::ServiceContext& service) -> Result<void> {
    EXPECT_EQ(service.package.name, "Halvex");
    EXPECT_EQ(service.package.version.toString(), "1.4.0");
    // The value stored here is read back through the application after build(), which shows that
    // both use the same store.
    EXPECT_TRUE(service.state.manage(std::make_shared<std::string>("kept")));
    service.postToMainThread([] {});
    return {};
  };
  ASSERT_TRUE(builder.registerService(std::move(keeper)).ok());
  auto app = std::move(builder).build(context(), host);
  ASSERT_TRUE(app.ok()) << app.error().message;
  ASSERT_NE((*app)->state<std::string>(), nullptr);
  EXPECT_EQ(*(*app)->state<std::string>(), "kept");
  // FakeLoop queues work without running it, so one queued entry proves that the poster reached
  // the host's loop.
  EXPECT_EQ(static_cast<testing::FakeLoop&>(host.loop()).posted.size(), 1u);
}

// A service whose notification the user clicked brings the host's main window forward with the token.
TEST(Builder, GivesEachSetupAWayToBringTheMainWindowForward) {
  testing::FakeHost host;
  Builder builder("k");
  services::ServiceRecord notifier = record("notifier");
  notifier.setup = [](services::ServiceContext& service) -> Result<void> {
    EXPECT_TRUE(service.bringToFront);
    if (service.bringToFront) service.bringToFront("token-1_TIME42");
    return {};
  };
  ASSERT_TRUE(builder.registerService(std::move(notifier)).ok());
  ASSERT_TRUE(std::move(builder).build(context(), host).ok());
  EXPECT_EQ(host.presentedWith, std::vector<std::string>{"token-1_TIME42"});
}

// The opener's scope comes from the policy: the values of the grants a call carries, nothing without them.
TEST(Builder, GivesEachSetupTheIdentifierAndTheScopeOfItsCallsGrants) {
  testing::FakeHost host;
  Builder builder("k");
  services::ScopeSource scope;
  services::ServiceRecord opener = record("opener");
  opener.setup = [&scope](services::ServiceContext& service) -> Result<void> {
    EXPECT_EQ(service.package.identifier, "com.halvexre.desktop");
    // Copied out, because the service context is gone once build() returns.
    scope = service.scope;
    return {};
  };
  ASSERT_TRUE(builder.registerService(std::move(opener)).ok());
  // Kept in a local so that the grants looked up below come from the same policy the scope source
  // reads.
  auto built = context();
  auto app = std::move(builder).build(built, host);
  ASSERT_TRUE(app.ok()) << app.error().message;
  ASSERT_TRUE(scope);

  const auto& grants = built->capabilityPolicy().tables().allowed.at("plugin:opener|open_url");
  auto values = scope(std::make_shared<const ipc::Grants>(ipc::Grants{grants.front()}));
  ASSERT_TRUE(values.ok()) << values.error().message;
  const nlohmann::json mailConnect = {{"url", "https://workspace.example/api/mail/connect/*"}};
  EXPECT_EQ(values->allow, std::vector<nlohmann::json>{mailConnect});
  EXPECT_TRUE(values->deny.empty());
  // Null grants leave only the service's global values, so two empty lists also show that the
  // opener has none.
  auto none = scope(nullptr);
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->allow.empty() && none->deny.empty());
}

TEST(Application, StoresOneStateValuePerTypeAndFindsServicesByExactName) {
  testing::FakeHost host;
  Builder builder("k");
  services::ServiceRecord withCommand = record("svc");
  withCommand.commands.add("ping", [](ipc::Request, ipc::Responder) {});
  ASSERT_TRUE(builder.registerService(std::move(withCommand)).ok());
  auto app = std::move(builder).build(context(), host);
  ASSERT_TRUE(app.ok());

  EXPECT_TRUE((*app)->manage(std::make_shared<int>(7)));
  // A second value of a type already stored is refused and the first stays: 7, not 8.
  EXPECT_FALSE((*app)->manage(std::make_shared<int>(8)));
  EXPECT_EQ(*(*app)->state<int>(), 7);
  EXPECT_EQ((*app)->state<double>(), nullptr);

  const ipc::CommandTable* table = (*app)->findService("svc");
  ASSERT_NE(table, nullptr);
  EXPECT_NE(table->find("ping"), nullptr);
  EXPECT_EQ((*app)->findService("SVC"), nullptr);
  EXPECT_EQ((*app)->findService("core"), nullptr);
}

}  // namespace
}  // namespace halvex::app
