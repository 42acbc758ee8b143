// The scripts injected into every page of a web view, and their assembly.
//
// All texts are built from src/ipc/scripts/*.js, embedded at build time. Nothing here touches a web view:
// the host registers the returned list, in order, as document-start user scripts.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace halvex::ipc {

struct InitScript {
  std::string source;
  // Injected into the top frame only; iframes get none of the bridge's scripts.
  bool mainFrameOnly = true;
};

// The message-handler shim (step 0), exactly as the host must add it when it installs the "ipc" message
// handler: defines window.ipc.postMessage.
std::string_view ipcShimScript();

struct InvokeScriptOptions {
  std::string invokeKey;
  // "https" when the window asks for the HTTPS scheme for local content, else "http".
  bool useHttpsScheme = false;
};
// The transport client (step 2). Built once per run, because it embeds the invoke key.
std::string buildInvokeScript(const InvokeScriptOptions& options);

// Page scripts of the built-in services, in their registration order: path, event, window (drag
// regions), webview (print).
std::vector<std::string> builtInServicePageScripts();
// The zoom-shortcut script, for the web view's extra scripts when zoom hot keys are enabled.
InitScript zoomKeysScript();

// A part of the page library, "(need, lib) => exports" (scripts/library.js says what it may use and give).
struct LibraryPart {
  std::string_view name;
  std::string_view text;
};

// The core bundle of the page library: defines `__BRIDGE__` with its modules, from its own parts
// (scripts/library_core.js and library_mocks.js) and the services' `parts`.
std::string pageLibraryScript(std::span<const LibraryPart> parts);

struct ScriptListInputs {
  std::string windowLabel;
  std::string webviewLabel;
  // The result of buildInvokeScript for this run.
  std::string invokeScript;
  bool freezePrototype = false;
  bool useHttpsScheme = false;
  // Page scripts of the registered services in registration order (application services first, then
  // builtInServicePageScripts()); each is wrapped in its own function scope here.
  std::vector<std::string> servicePageScripts;
  // The page library: its core bundle, then the services' bundles (dialog, notification, opener, updater);
  // none when the configuration turns the global page interface off.
  std::vector<std::string> interfaceScripts;
  // The web view's own extra scripts, in configuration order (the zoom-keys script among them).
  std::vector<InitScript> extraScripts;
};

// The ordered list for one web view: the shim, presence, invoke, metadata, init, service scripts, the page
// library, extras.
std::vector<InitScript> buildInitScripts(const ScriptListInputs& inputs);

// Slot filling: "__TEMPLATE_{name}__" takes JSON.parse('{json with \ and ' escaped}').
std::string templateValue(std::string_view json);
// Replaces every occurrence of `slot` in `text` by `value`.
std::string replaceAll(std::string text, std::string_view slot, std::string_view value);

}  // namespace halvex::ipc
