/*
 * Builds an application from the shipped service records and a fake host, without running the
 * event loop, and checks what the services leave behind. contextFor() makes a valid context for a
 * host name, and buildWith() registers the services and builds the application on it. The tests
 * then look at the name-only records, at the updater state stored during the build, and at the
 * error returned when the updater's section does not decode.
 */
#include <gtest/gtest.h>

#include "app/policy/built_in_policy.h"
#include "app/startup/builder.h"
#include "app/startup/fake_host_for_tests.h"
#include "services/registry/shipped_services.h"
#include "services/updater/feed/state.h"

namespace halvex::app {
namespace {

Result<AppHandle> buildWith(ApplicationContext context, testing::FakeHost& host) {
  Builder builder("k");
  for (auto& service :
       services::shippedServices({.host = &host, .trustedCertificateFile = "/etc/halvex/test.pem"})) {
    EXPECT_TRUE(builder.registerService(std::move(service)).ok());
  }
  return std::move(builder).build(std::make_shared<const ApplicationContext>(std::move(context)), host);
}

ApplicationContext contextFor(std::string_view host) {
  auto built = buildApplicationContext({host, "cHVia2V5"}, {});
  EXPECT_TRUE(built.ok()) << built.error().message;
  return std::move(built).value();
}

TEST(ShippedServices, PushAndLockExistByNameOnlyAndHandleNoCommand) {
  testing::FakeHost host;
  auto app = buildWith(contextFor("workspace.example"), host);
  ASSERT_TRUE(app.ok()) << app.error().message;
  // Counts the matches, because a loop that skipped every service would otherwise pass without
  // having checked anything.
  int found = 0;
  for (const services::ServiceRecord& service : (*app)->services()) {
    if (service.name != "halvex-push" && service.name != "halvex-lock") continue;
    ++found;
    EXPECT_FALSE(service.pageScript.has_value()) << service.name;
    EXPECT_FALSE(static_cast<bool>(service.setup)) << service.name;
    for (const char* command : {"push", "lock", "notify", ""}) {
      EXPECT_EQ(service.commands.find(command), nullptr) << service.name << " " << command;
    }
  }
  EXPECT_EQ(found, 2);
}

TEST(ShippedServices, TheUpdaterSetupStoresTheStateDecodedFromItsSection) {
  testing::FakeHost host;
  // The host carries a port here, so the endpoint checked below also shows that the port reaches
  // the feed address.
  auto app = buildWith(contextFor("workspace.example:8443"), host);
  ASSERT_TRUE(app.ok()) << app.error().message;
  const auto state = (*app)->state<updater::UpdaterState>();
  // Asserted rather than expected, because the lines below dereference the state.
  ASSERT_NE(state, nullptr);
  ASSERT_EQ(state->settings.endpoints.size(), 1u);
  EXPECT_EQ(state->settings.endpoints.front().href(), "https://workspace.example:8443/downloads/latest.json");
  EXPECT_EQ(state->settings.pubkey, "cHVia2V5");
  EXPECT_TRUE(state->settings.requireSignedVersion);
  EXPECT_EQ(state->trustedCertificateFile, "/etc/halvex/test.pem");
}

TEST(ShippedServices, AnUpdaterSectionThatDoesNotDecodeFailsTheBuildWithTheSettingsMessage) {
  ApplicationContext good = contextFor("workspace.example");
  // Copies a valid configuration and replaces only its updater section, so that the failure can be
  // put down to that section.
  AppConfig config = good.config();
  config.plugins["updater"] = {{"endpoints", {"http://workspace.example/latest.json"}}, {"pubkey", "x"}};
  auto policy = policy::buildCapabilityPolicy("workspace.example");
  ASSERT_TRUE(policy.ok());
  ApplicationContext bad(std::move(config), good.packageDetails(), {}, std::move(policy).value());

  testing::FakeHost host;
  auto app = buildWith(std::move(bad), host);
  ASSERT_FALSE(app.ok());
  // Only the fixed prefix is compared; the reason given by the decoder follows it and may vary.
  EXPECT_TRUE(app.error().message.starts_with(
      "Error deserializing 'plugins.updater' within your Bridge configuration: "))
      << app.error().message;
}

}  // namespace
}  // namespace halvex::app
