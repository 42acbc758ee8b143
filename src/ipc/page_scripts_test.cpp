/*
 * Checks the assembled scripts as text, without running any JavaScript. One shared set of inputs
 * feeds the list tests, which look up scripts by their position, so a change in the list's order
 * or in the number of inputs shifts the expected indexes. The remaining tests cover the escaping
 * helpers and the page library on their own.
 */
#include "ipc/page_scripts.h"

#include <gtest/gtest.h>

namespace halvex::ipc {
namespace {

// The quote in the webview label exercises escaping, and the last extra has its frame flag off to
// show that the flag is carried through.
ScriptListInputs inputs() {
  ScriptListInputs in;
  in.windowLabel = "main";
  in.webviewLabel = "we\"b";
  in.invokeScript = buildInvokeScript({"abcdeABCDE0123456789", false});
  in.servicePageScripts = {"first()", "second()"};
  in.interfaceScripts = {"library()", "bundle()"};
  in.extraScripts = {zoomKeysScript(), InitScript{"extra()", false}};
  return in;
}

TEST(PageScripts, TemplateValuesAreJsonParseExpressionsWithEscapes) {
  EXPECT_EQ(templateValue(R"("linux")"), R"(JSON.parse('"linux"'))");
  // The JSON text holds two backslashes; each is doubled to give four, and the apostrophe gains
  // one.
  EXPECT_EQ(templateValue(R"("it's \\")"), R"(JSON.parse('"it\'s \\\\"'))");
  // The value contains the slot itself, so this would not come out as expected if inserted text
  // were searched again.
  EXPECT_EQ(replaceAll("a__X__b__X__", "__X__", "__X__!"), "a__X__!b__X__!");
}

TEST(PageScripts, TheListRunsShimPresenceInvokeMetadataInitServicesLibraryThenExtras) {
  std::vector<InitScript> list = buildInitScripts(inputs());
  // Five fixed scripts plus two service, two library and two extra scripts make 11.
  ASSERT_EQ(list.size(), 11u);
  // Full equality also pins the trimming of the line break at the end of the embedded text.
  EXPECT_EQ(list[0].source,
            "Object.defineProperty(window, 'ipc', { value: Object.freeze({ postMessage: function(s) { "
            "window.webkit.messageHandlers.ipc.postMessage(s) } }) });");
  EXPECT_NE(list[1].source.find("'isBridge'"), std::string::npos);
  EXPECT_NE(list[2].source.find(R"(JSON.parse('"abcdeABCDE0123456789"'))"), std::string::npos);
  EXPECT_NE(list[3].source.find(R"(currentWindow: { label: "main" })"), std::string::npos);
  EXPECT_NE(list[3].source.find(R"(currentWebview: { label: "we\"b" })"), std::string::npos);
  EXPECT_NE(list[4].source.find(R"(JSON.parse('{"pattern":"brownfield"}'))"), std::string::npos);
  // freezePrototype is off in these inputs, so its slot is filled with nothing.
  EXPECT_EQ(list[4].source.find("Object.freeze(Object.prototype)"), std::string::npos);
  EXPECT_EQ(list[5].source, "(function () { first() })();");
  EXPECT_EQ(list[6].source, "(function () { second() })();");
  EXPECT_EQ(list[7].source, "library()");
  EXPECT_EQ(list[8].source, "bundle()");
  EXPECT_NE(list[9].source.find("set_webview_zoom"), std::string::npos);
  EXPECT_EQ(list[10].source, "extra()");
  for (std::size_t i = 0; i < 10; ++i) EXPECT_TRUE(list[i].mainFrameOnly) << i;
  EXPECT_FALSE(list[10].mainFrameOnly);
}

TEST(PageScripts, ThePageLibraryHasEveryModuleFilledIn) {
  // Even with no service parts, the core and mocks parts are still assigned.
  const std::string library = pageLibraryScript({});
  EXPECT_EQ(library.find("__RAW_"), std::string::npos);
  EXPECT_NE(library.find("var __BRIDGE_IIFE__ = (function () {\n  'use strict'"), std::string::npos);
  EXPECT_TRUE(library.ends_with("window.__BRIDGE__ = __BRIDGE_IIFE__\n"))
      << library.substr(library.size() - 80);
}

TEST(PageScripts, EverySlotIsFilledAndTheOsNameIsLinux) {
  ScriptListInputs in = inputs();
  // Turning the freeze on brings that script's text into the slot check below as well.
  in.freezePrototype = true;
  // The built-in scripts are added so that their slots are checked too; they land after init,
  // which therefore stays at index 4.
  for (const std::string& s : builtInServicePageScripts()) in.servicePageScripts.push_back(s);
  for (const InitScript& script : buildInitScripts(in)) {
    EXPECT_EQ(script.source.find("__TEMPLATE_"), std::string::npos) << script.source;
    EXPECT_EQ(script.source.find("__RAW_"), std::string::npos) << script.source;
  }
  const std::string init = buildInitScripts(in)[4].source;
  EXPECT_NE(init.find("Object.freeze(Object.prototype)"), std::string::npos);
  // Embedding keeps the scripts byte for byte, template literals included.
  EXPECT_NE(init.find("`${protocol}://localhost/${path}`"), std::string::npos);
  EXPECT_NE(in.invokeScript.find(R"(JSON.parse('"linux"'))"), std::string::npos);
  EXPECT_NE(in.invokeScript.find(R"(JSON.parse('"plugin:__BRIDGE_CHANNEL__|fetch"'))"), std::string::npos);
  EXPECT_NE(builtInServicePageScripts()[0].find(R"(sep: JSON.parse('"/"'), delimiter: JSON.parse('":"'))"),
            std::string::npos);
}

}  // namespace
}  // namespace halvex::ipc
