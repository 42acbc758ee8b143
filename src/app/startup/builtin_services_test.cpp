/*
 * Checks the built-in services against two lists: the registration order, written out by hand, and
 * the policy's built-in catalogue of manifests. The command rows of each service are first
 * flattened into one common shape, TableOf, and then compared with the manifest of the same name.
 * A command added to a table without its manifest, or the reverse, makes the comparison fail.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/policy/catalogue.h"
#include "app/startup/fake_host_for_tests.h"
#include "app/startup/services.h"
#include "services/app/app_service.h"
#include "services/event/command_table.h"
#include "services/image/image_service.h"
#include "services/menu/menu_service.h"
#include "services/path/path_service.h"
#include "services/resources/resources_service.h"
#include "services/webview/webview_service.h"
#include "services/window/command_table.h"

namespace halvex::app {
namespace {

// commands[i] and permissions[i] come from the same row, so the two lists have equal length;
// granted holds only the names of rows marked as granted.
struct TableOf {
  std::string service;
  std::vector<std::string> commands;
  std::vector<std::string> permissions;
  std::vector<std::string> granted;
};

// Accepts any range whose rows have a name, a permission and builtIn.granted, so the services need
// no common row type.
template <class Rows>
TableOf tableOf(std::string_view service, const Rows& rows) {
  TableOf table{std::string(service), {}, {}, {}};
  for (const auto& row : rows) {
    table.commands.emplace_back(row.name);
    table.permissions.emplace_back(row.permission);
    if (row.builtIn.granted) table.granted.emplace_back(row.name);
  }
  return table;
}

TEST(BuiltInServices, AreRegisteredInTheirFixedOrderWithoutScriptsOfTheirOwn) {
  testing::FakeHost host;
  std::vector<std::string> names;
  for (const auto& service : builtInServices(host)) {
    names.push_back(service.name);
    // Their page scripts are the bootstrap's built-in ones; a copy here would be injected twice.
    EXPECT_FALSE(service.pageScript.has_value()) << service.name;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"path", "event", "window", "webview", "app", "resources",
                                             "image", "menu"}));
}

TEST(BuiltInServices, TheirTablesListTheCommandsAndPermissionsOfTheirCoreManifestsAndGrantNone) {
  const policy::Catalogue catalogue = policy::builtInCatalogue();
  const TableOf tables[] = {
      tableOf("path", path::commandRows()),     tableOf("event", event::commandRows()),
      tableOf("window", window::commandRows()), tableOf("webview", webview::commandRows()),
      tableOf("app", app_info::commandRows()),  tableOf("resources", resources::commandRows()),
      tableOf("image", image::commandRows()),   tableOf("menu", menu::commandRows()),
  };
  for (const TableOf& table : tables) {
    // The catalogue key adds a prefix: "path" is looked up as "core:path".
    const auto manifest = catalogue.find("core:" + table.service);
    ASSERT_NE(manifest, catalogue.end()) << table.service;
    // Compares order as well as content, because vectors are equal only element by element.
    EXPECT_EQ(table.commands, manifest->second.commands) << table.service;
    for (std::size_t i = 0; i < table.commands.size(); ++i) {
      const auto permission = manifest->second.permissions.find(table.permissions[i]);
      ASSERT_NE(permission, manifest->second.permissions.end()) << table.permissions[i];
      // Each permission must allow exactly its own row's command; a wider permission, or two
      // swapped ones, fails here.
      EXPECT_EQ(permission->second.allowedCommands, std::vector<std::string>{table.commands[i]});
    }
    EXPECT_EQ(table.granted, std::vector<std::string>{})
        << "the workspace is granted no " << table.service << " command";
  }
}

}  // namespace
}  // namespace halvex::app
