#include "services/registry/shipped_services.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace halvex::services {
namespace {

TEST(ShippedServices, AreRegisteredInTheirFixedOrder) {
  std::vector<std::string> names;
  for (const ServiceRecord& record : shippedServices()) names.push_back(record.name);
  EXPECT_EQ(names, (std::vector<std::string>{"notification", "opener", "halvex-push", "halvex-lock",
                                             "updater", "dialog", "path", "event", "window", "webview", "app",
                                             "resources", "image", "menu"}));
}

// The built-in services' page scripts are the bootstrap's own; a copy in a record would be injected twice.
TEST(ShippedServices, CarryTheirPageScriptsAndModulesOfThePageLibrary) {
  struct Carried {
    bool pageScript;
    bool pageModule;
    bool core;
  };
  const std::map<std::string, Carried> expected = {
      {"notification", {true, true, false}},  {"opener", {true, true, false}},
      {"halvex-push", {false, false, false}}, {"halvex-lock", {false, false, false}},
      {"updater", {false, true, false}},      {"dialog", {true, true, false}},
      {"path", {false, false, true}},         {"event", {false, false, true}},
      {"window", {false, false, true}},       {"webview", {false, false, true}},
      {"app", {false, false, true}},          {"resources", {false, false, true}},
      {"image", {false, false, true}},        {"menu", {false, false, true}},
  };
  for (const ServiceRecord& record : shippedServices()) {
    const Carried& want = expected.at(record.name);
    EXPECT_EQ(record.pageScript.has_value(), want.pageScript) << record.name;
    if (record.pageScript) {
      EXPECT_FALSE(record.pageScript->empty()) << record.name;
    }
    EXPECT_EQ(record.pageModule.has_value(), want.pageModule) << record.name;
    if (record.pageModule) {
      EXPECT_NE(record.pageModule->find("__BRIDGE_PLUGIN_"), std::string::npos) << record.name;
    }
    EXPECT_EQ(record.permissions.core, want.core) << record.name;
  }
}

TEST(ShippedServices, TheNotificationScriptHasItsWindowsPlaceholderReplaced) {
  const std::vector<ServiceRecord> records = shippedServices();
  const std::string& script = *records.front().pageScript;
  EXPECT_EQ(script.find("__TEMPLATE_windows__"), std::string::npos);
  EXPECT_NE(script.find("const windows = false\n"), std::string::npos);
}

}  // namespace
}  // namespace halvex::services
