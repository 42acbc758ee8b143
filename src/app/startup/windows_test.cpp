/*
 * Checks what createConfiguredWindows and initScriptsFor hand to the host, using a fake host that
 * records the window parameters. Most tests build a real application from a Builder and a context,
 * then inspect scripts, announcements or hooks. The page library is compared with two independent
 * sources, the list of shipped services and the surface text file, so a module missing from one of
 * them shows up. Page loads are simulated by calling the recorded hook directly.
 */
#include "app/startup/windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/startup/builder.h"
#include "app/startup/fake_host_for_tests.h"
#include "app/startup/page_interface.h"
#include "ipc/fake_webview_for_tests.h"
#include "ipc/page_scripts.h"
#include "services/event/event_service.h"
#include "services/event/events.h"
#include "services/registry/page_library_parts.h"
#include "services/registry/shipped_services.h"

namespace halvex::app {
namespace {

// The page library comes after every service's page script and before the web view's own scripts, in the
// order pageInterfaceScripts() gives.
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

  // A copy, so that zoom keys can be switched on without touching the application's shared
  // context.
  WindowRecord record = (*app)->context().config().windows.front();
  record.zoomHotkeysEnabled = true;
  const std::vector<ipc::InitScript> scripts = initScriptsFor(**app, record);
  for (const ipc::InitScript& script : scripts) EXPECT_TRUE(script.mainFrameOnly);

  // Begins with the service's script, followed by the library, which is why the comparison below
  // starts at begin() + 1.
  std::vector<std::string> expected = {"servicePageScript()"};
  for (const std::string& library : pageInterfaceScripts()) expected.push_back(library);
  ASSERT_GE(expected.size(), 3u) << "the shipped services have page modules";
  // The extra one is the zoom-keys script; the check also keeps the iterator arithmetic below
  // within the vector.
  ASSERT_GE(scripts.size(), expected.size() + 1);
  std::vector<std::string> seen;
  for (const ipc::InitScript& script : scripts) seen.push_back(script.source);
  // The library's scripts come right before the zoom keys, which come last, and after the service script.
  const auto libraryStart = seen.end() - static_cast<std::ptrdiff_t>(expected.size());
  EXPECT_EQ(std::vector<std::string>(libraryStart, seen.end() - 1),
            std::vector<std::string>(expected.begin() + 1, expected.end()));
  // Searches for contained text, not equality, so the test still passes if the service's script is
  // wrapped in other code.
  const auto service = std::find_if(seen.begin(), seen.end(), [&](const std::string& source) {
    return source.find(expected.front()) != std::string::npos;
  });
  // Also fails when the script is missing, since find_if then returns end(), which is not before
  // libraryStart.
  EXPECT_LT(service, libraryStart);
  EXPECT_NE(seen.back().find("deltaY"), std::string::npos);
}

// The words of the shipped surface's line "  {label}: ..." and of the lines that continue it.
std::vector<std::string> shippedSurfaceWords(std::string_view label) {
  // A file that cannot be opened yields an empty list, which the caller rejects with its own
  // assertion.
  std::ifstream file(HALVEX_SOURCE_DIR "/src/app/policy/shipped_surface.txt");
  const std::string start = "  " + std::string(label) + ":";
  std::vector<std::string> words;
  bool inside = false;
  // Reads "  a: x y", "     z", "  b: q" with label "a" as x, y, z. The first line matches and
  // loses its label, the second continues it with at least three leading spaces, and the third has
  // two and ends the loop. An empty line ends it as well.
  for (std::string line; std::getline(file, line);) {
    if (!inside && line.starts_with(start)) {
      inside = true;
      line.erase(0, start.size());
    } else if (inside && !line.starts_with("   ")) {
      break;
    } else if (!inside) {
      continue;
    }
    std::istringstream lineWords(line);
    for (std::string word; lineWords >> word;) words.push_back(word);
  }
  return words;
}

// The page sees `__BRIDGE__`'s members in this order: the core bundle's, then one per service module, in
// the order the shipped surface states.
TEST(Windows, ThePageLibraryLoadsTheCoreBundleThenTheModulesInTheShippedOrder) {
  const std::vector<std::string> library = pageInterfaceScripts();
  ASSERT_FALSE(library.empty());
  EXPECT_NE(library[0].find("window.__BRIDGE__ = __BRIDGE_IIFE__"), std::string::npos);
  std::vector<std::string> modules;
  // Starts at 1 because entry 0 is the core bundle, checked above, and defines the object that the
  // modules add to.
  for (std::size_t i = 1; i < library.size(); ++i) {
    const std::size_t start = library[i].find("Object.defineProperty(window.__BRIDGE__, '");
    ASSERT_NE(start, std::string::npos) << library[i].substr(0, 80);
    // The name runs from just after the opening quote to the next quote, so "..., 'event'" gives
    // event.
    const std::size_t name = start + std::string_view("Object.defineProperty(window.__BRIDGE__, '").size();
    modules.push_back(library[i].substr(name, library[i].find('\'', name) - name));
  }
  const std::vector<std::string> shipped = shippedSurfaceWords("page modules in order");
  ASSERT_FALSE(shipped.empty());
  EXPECT_EQ(modules, shipped);
}

TEST(Windows, ThePageLibraryIsComplete) {
  const std::vector<std::string> library = pageInterfaceScripts();
  std::size_t modules = 0;
  for (const services::ServiceRecord& service : services::shippedServices())
    modules += service.pageModule ? 1 : 0;
  // One script for the core bundle and one for each service that has a page module; services
  // without one add nothing.
  ASSERT_EQ(library.size(), 1 + modules);
  for (const std::string& script : library) EXPECT_EQ(script.find("__RAW_"), std::string::npos);
  // Without this check an empty parts list would let the loop below pass without testing anything.
  ASSERT_FALSE(services::pageLibraryParts().empty());
  for (const ipc::LibraryPart& part : services::pageLibraryParts()) {
    // Looks for the whole assignment, so a part whose text was altered or cut on its way into the
    // core bundle fails too.
    EXPECT_NE(library[0].find("parts." + std::string(part.name) + " = " + std::string(part.text)),
              std::string::npos)
        << part.name;
  }
}

// A listener that exists before the window, as a native one would, hears the window and then its web view
// announced once the host has made them, and a failed creation announces nothing.
TEST(Windows, EachCreatedWindowIsAnnouncedWithItsWebViewAfterTheHostMadeThem) {
  for (const bool fails : {false, true}) {
    testing::FakeHost host;
    // Makes the host refuse to create the window, so the second round takes the error return that
    // comes before announceCreated.
    if (fails) host.windowError = "no display";
    Builder builder("k");
    ASSERT_TRUE(builder.registerService(event::serviceRecord()).ok());
    auto context = buildApplicationContext({"workspace.example", ""}, pageInterfaceScripts());
    ASSERT_TRUE(context.ok()) << context.error().message;
    auto app = std::move(builder).build(
        std::make_shared<const ApplicationContext>(std::move(context).value()), host);
    ASSERT_TRUE(app.ok()) << app.error().message;
    // Separate from the window being created: it stands for a listener that was there beforehand,
    // registered for any target.
    auto view = std::make_shared<ipc::testing::FakeWebView>("https://workspace.example/app", "main", "main");
    const auto events = (*app)->state<event::Events>();
    ASSERT_NE(events, nullptr);
    for (const char* name : {"bridge://window-created", "bridge://webview-created"})
      events->registry()->add("main", view, name, {event::takeEventId(), event::ListenerTarget::any()});
    EXPECT_EQ(createConfiguredWindows(*app).ok(), !fails);
    view->runPosted();
    std::vector<std::string> heard;
    // Keeps the text from "fn({" up to and including the closing brace, the + 1 covering that
    // brace, and drops the listener ids, which vary from run to run.
    for (const std::string& script : view->scripts())
      heard.push_back(script.substr(script.find("fn({"), script.find("}, [") - script.find("fn({") + 1));
    if (fails) {
      EXPECT_EQ(heard, std::vector<std::string>{});
    } else {
      EXPECT_EQ(heard, (std::vector<std::string>{
                           R"(fn({event: 'bridge://window-created', payload: {"label":"main"}})",
                           R"(fn({event: 'bridge://webview-created', payload: {"label":"main"}})",
                       }));
    }
  }
}

// The proof of a first start: the main window's page committed and then finished loading, counted once; a
// failed load, the error page shown for it included, proves nothing.
TEST(Windows, TheFirstPageLoadIsReportedOnceAfterACommit) {
  // No event service is registered here, so the page-load hook under test has no event hook to
  // call first and consists of the first-load logic alone.
  testing::FakeHost host;
  Builder builder("k");
  auto context = buildApplicationContext({"workspace.example", ""}, pageInterfaceScripts());
  ASSERT_TRUE(context.ok()) << context.error().message;
  auto app =
      std::move(builder).build(std::make_shared<const ApplicationContext>(std::move(context).value()), host);
  ASSERT_TRUE(app.ok()) << app.error().message;
  int loaded = 0;
  ASSERT_TRUE(createConfiguredWindows(*app, [&] { ++loaded; }).ok());
  ASSERT_EQ(host.specs.size(), 1u);
  // A reference to the recorded hook, so the calls below act on one and the same `committed` flag.
  const auto& pageLoad = host.specs.front().hooks.pageLoad;
  ASSERT_TRUE(pageLoad);
  pageLoad(host::PageLoad::Finished, "https://workspace.example/app");
  EXPECT_EQ(loaded, 0) << "a load that ended before anything committed";
  pageLoad(host::PageLoad::Failed, "https://workspace.example/app");
  // Started sets the commit flag, but Failed does not trigger the callback, so the count must stay
  // at 0.
  pageLoad(host::PageLoad::Started, "https://workspace.example/app");
  pageLoad(host::PageLoad::Failed, "https://workspace.example/app");
  EXPECT_EQ(loaded, 0) << "the engine's error page in place of the workspace";
  pageLoad(host::PageLoad::Started, "https://workspace.example/app");
  EXPECT_EQ(loaded, 0);
  pageLoad(host::PageLoad::Finished, "https://workspace.example/app");
  EXPECT_EQ(loaded, 1);
  // A second complete load passes the commit test again; the count stays at 1 because the shared
  // callback was emptied on its first use.
  pageLoad(host::PageLoad::Started, "https://workspace.example/app");
  pageLoad(host::PageLoad::Finished, "https://workspace.example/app");
  EXPECT_EQ(loaded, 1);
}

}  // namespace
}  // namespace halvex::app
