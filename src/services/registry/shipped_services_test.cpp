#include "services/registry/shipped_services.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halvex::services {
namespace {

// The built-in services' page scripts are the bootstrap's own; a copy in a record would be injected twice.
TEST(ShippedServices, TheBuiltInOnesCarryNoPageScriptOrModuleOfTheirOwn) {
  int builtIn = 0;
  for (const ServiceRecord& record : shippedServices()) {
    if (!record.permissions.core) continue;
    ++builtIn;
    EXPECT_FALSE(record.pageScript.has_value()) << record.name;
    EXPECT_FALSE(record.pageModule.has_value()) << record.name;
  }
  EXPECT_GT(builtIn, 0);
}

// A module of the page library adds itself to `__BRIDGE__`; a service's page script does not.
TEST(ShippedServices, PageModulesAreModulesOfThePageLibrary) {
  int modules = 0;
  for (const ServiceRecord& record : shippedServices()) {
    if (record.pageScript) {
      EXPECT_FALSE(record.pageScript->empty()) << record.name;
    }
    if (!record.pageModule) continue;
    ++modules;
    EXPECT_NE(record.pageModule->find("Object.defineProperty(window.__BRIDGE__, '" + record.name + "'"),
              std::string::npos)
        << record.name;
  }
  EXPECT_GT(modules, 0);
}

TEST(ShippedServices, TheNotificationScriptHasItsWindowsPlaceholderReplaced) {
  const std::vector<ServiceRecord> records = shippedServices();
  const std::string& script = *records.front().pageScript;
  EXPECT_EQ(script.find("__TEMPLATE_windows__"), std::string::npos);
  EXPECT_NE(script.find("const windows = false\n"), std::string::npos);
}

}  // namespace
}  // namespace halvex::services
