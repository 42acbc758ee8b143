#include "app/startup/windows.h"

#include <gtest/gtest.h>

#include "app/startup/builder.h"
#include "app/startup/fake_host_for_tests.h"
#include "app/startup/page_interface.h"

namespace halvex::app {
namespace {

// The page library comes after every service's page script and before the web view's own scripts, core
// bundle first, then the services' modules in registration order: notification, opener, updater, dialog.
TEST(Windows, ThePageLibraryRunsAfterTheServiceScriptsCoreBundleFirst) {
  testing::FakeHost host;
  Builder builder("k");
  services::ServiceRecord withScript;
  withScript.name = "notification";
  withScript.pageScript = "servicePageScript()";
  ASSERT_TRUE(builder.registerService(std::move(withScript)).ok());
  auto context = buildApplicationContext({"workspace.example", ""}, pageInterfaceScripts());
  ASSERT_TRUE(context.ok()) << context.error().message;
  auto app =
      std::move(builder).build(std::make_shared<const ApplicationContext>(std::move(context).value()), host);
  ASSERT_TRUE(app.ok()) << app.error().message;

  WindowRecord record = (*app)->context().config().windows.front();
  record.zoomHotkeysEnabled = true;
  const std::vector<ipc::InitScript> scripts = initScriptsFor(**app, record);
  std::vector<std::string> markers;
  for (const ipc::InitScript& script : scripts) {
    for (const char* marker : {"servicePageScript()", "__BRIDGE_IIFE__", "__BRIDGE_PLUGIN_DIALOG__",
                               "__BRIDGE_PLUGIN_NOTIFICATION__", "__BRIDGE_PLUGIN_OPENER__",
                               "__BRIDGE_PLUGIN_UPDATER__", "deltaY"}) {
      if (script.source.find(marker) != std::string::npos) markers.emplace_back(marker);
    }
    EXPECT_TRUE(script.mainFrameOnly);
  }
  EXPECT_EQ(markers,
            (std::vector<std::string>{"servicePageScript()", "__BRIDGE_IIFE__",
                                      "__BRIDGE_PLUGIN_NOTIFICATION__", "__BRIDGE_PLUGIN_OPENER__",
                                      "__BRIDGE_PLUGIN_UPDATER__", "__BRIDGE_PLUGIN_DIALOG__", "deltaY"}));
  // The zoom-keys script is the last one; the five library scripts come right before it.
  ASSERT_GE(scripts.size(), 6u);
  EXPECT_NE(scripts[scripts.size() - 6].source.find("var __BRIDGE_IIFE__"), std::string::npos);
}

TEST(Windows, ThePageLibraryIsCompactAndComplete) {
  const std::vector<std::string> library = pageInterfaceScripts();
  ASSERT_EQ(library.size(), 5u);
  for (const std::string& script : library) {
    EXPECT_EQ(script.find("__RAW_"), std::string::npos);
    EXPECT_EQ(script.find("\n//"), std::string::npos) << "comment lines are dropped";
    EXPECT_EQ(script.find("\n "), std::string::npos) << "indentation is dropped";
    EXPECT_EQ(script.find("\n\n"), std::string::npos) << "blank lines are dropped";
  }
  for (const char* module : {"const core =", "const dpi =", "const event =", "const mocks =", "const image =",
                             "const windowModule =", "const webview =", "const webviewWindow =",
                             "const app =", "const path =", "const menu =", "const tray ="}) {
    EXPECT_NE(library[0].find(module), std::string::npos) << module;
  }
}

}  // namespace
}  // namespace halvex::app
