/*
 * Sets the app service up with a fixed package and checks the implemented commands' answers
 * against it.
 */
#include "services/app/app_service.h"

#include <gtest/gtest.h>

#include <string>

#include "ipc/call_command_for_tests.h"

namespace halvex::app_info {
namespace {

TEST(AppService, answers_the_package_it_was_set_up_with_and_leaves_the_rest_missing) {
  services::ServiceRecord record = serviceRecord();
  services::StateStore store;
  services::ServiceContext context{
      .spawn = {},
      .postToMainThread = {},
      .config = nullptr,
      .package = {"Halvex", *base::parseVersion("1.4.0-rc.1"), "com.halvexre.desktop"},
      .scope = {},
      .state = store};
  // Setup has to succeed before the first call, because the handlers read the package it stores.
  ASSERT_TRUE(record.setup(context));
  auto call = [&](const char* command) {
    return ipc::testing::callNow(record.commands, ipc::testing::pageCall("app", command));
  };
  EXPECT_EQ(call("version"), "1.4.0-rc.1");
  EXPECT_EQ(call("name"), "Halvex");
  EXPECT_EQ(call("identifier"), "com.halvexre.desktop");
  EXPECT_EQ(call("bridge_version"), "1.4.0-rc.1");
  // These names do have rows, but with a null handler, so bindCommands skipped them and the lookup
  // gives null.
  for (const char* missing : {"app_hide", "exit", "bundle_type", "default_window_icon", "set_app_theme"}) {
    EXPECT_EQ(record.commands.find(missing), nullptr) << missing;
  }
}

}  // namespace
}  // namespace halvex::app_info
