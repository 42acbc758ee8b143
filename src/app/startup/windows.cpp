/*
 * Turns each window record of the configuration into a host window. A record is split three ways:
 * windowOptionsFor takes what the host applies, initScriptsFor what the page runs, and the URL is
 * resolved on its own. createConfiguredWindows joins these with a new bridge and the event hooks,
 * hands the whole to the host, and announces the window after the host succeeds. One first-load
 * callback is shared by the windows, so whichever page finishes first uses it up.
 */
#include "app/startup/windows.h"

#include <memory>
#include <utility>

#include "app/config/window_url.h"
#include "app/policy/custom_protocols.h"
#include "app/policy/webview_labels.h"
#include "app/startup/window_events.h"
#include "ipc/bridge.h"

namespace halvex::app {

// A plain copy, field by field: a new option has to be added here to reach the host. The record's
// `create`, `url`, `useHttpsScheme` and `zoomHotkeysEnabled` are left out because the other
// functions here read them.
host::WindowOptions windowOptionsFor(const WindowRecord& record) {
  host::WindowOptions options;
  options.label = record.label;
  options.title = record.title;
  options.width = record.width;
  options.height = record.height;
  options.minWidth = record.minWidth;
  options.minHeight = record.minHeight;
  options.maxWidth = record.maxWidth;
  options.maxHeight = record.maxHeight;
  options.x = record.x;
  options.y = record.y;
  options.center = record.center;
  options.resizable = record.resizable;
  options.maximizable = record.maximizable;
  options.minimizable = record.minimizable;
  options.closable = record.closable;
  options.decorations = record.decorations;
  options.visible = record.visible;
  options.focus = record.focus;
  options.maximized = record.maximized;
  options.fullscreen = record.fullscreen;
  options.alwaysOnTop = record.alwaysOnTop;
  options.alwaysOnBottom = record.alwaysOnBottom;
  options.visibleOnAllWorkspaces = record.visibleOnAllWorkspaces;
  options.skipTaskbar = record.skipTaskbar;
  // Without a configured colour the option keeps the host's own default.
  if (record.backgroundColor) {
    const Color& c = *record.backgroundColor;
    options.backgroundColor = host::Rgba{c.red, c.green, c.blue, c.alpha};
  }
  options.transparent = record.transparent;
  options.userAgent = record.userAgent;
  options.incognito = record.incognito;
  options.javascriptDisabled = record.javascriptDisabled;
  options.dragDropEnabled = record.dragDropEnabled;
  return options;
}

// Gathers the inputs from three places, the application, its context and the record;
// buildInitScripts then puts them together. The groups have separate fields, except that the
// built-in services' scripts are appended to the registered services' and so must be added after
// them.
std::vector<ipc::InitScript> initScriptsFor(const Application& app, const WindowRecord& record) {
  ipc::ScriptListInputs inputs;
  // Every window holds exactly one web view, labelled like its window.
  inputs.windowLabel = record.label;
  inputs.webviewLabel = record.label;
  inputs.invokeScript = app.invokeScript();
  inputs.freezePrototype = app.context().config().security.freezePrototype;
  inputs.useHttpsScheme = record.useHttpsScheme;
  for (const auto& service : app.services()) {
    if (service.pageScript) inputs.servicePageScripts.push_back(*service.pageScript);
  }
  for (auto& script : ipc::builtInServicePageScripts())
    inputs.servicePageScripts.push_back(std::move(script));
  if (auto library = app.context().pageInterfaceScripts()) {
    // Copied rather than moved, because the context is shared and later windows need the same
    // scripts.
    inputs.interfaceScripts.assign(library->begin(), library->end());
  }
  if (record.zoomHotkeysEnabled) inputs.extraScripts.push_back(ipc::zoomKeysScript());
  return ipc::buildInitScripts(inputs);
}

namespace {

// Called once per window, so each has its own bridge and protocol registry, while the policy and
// the services are those of the one application.
std::shared_ptr<ipc::Bridge> makeBridge(const AppHandle& app) {
  // This program registers no custom protocol; the registry is still consulted by the origin check.
  auto protocols = std::make_shared<policy::CustomProtocolRegistry>();
  ipc::BridgeConfig config;
  config.invokeKey = app->invokeKey();
  // The bridge keeps the application alive: the service tables it routes to must outlive it. There is no
  // cycle, since the application only refers to the host that owns the window holding the bridge.
  std::shared_ptr<const Application> application = app;
  config.checkAccess = [application, protocols](
                           const std::string& command, const std::string& windowLabel,
                           const std::string& webviewLabel,
                           const url::Url& origin) -> Result<std::shared_ptr<const ipc::Grants>> {
    // Mind the order: the bridge passes the window label first, but WebviewLabels takes the web
    // view label first. Both are strings, so a swap would still compile.
    const policy::WebviewLabels caller(webviewLabel, windowLabel);
    return application->context().capabilityPolicy().checkCall(command, caller, origin, *protocols);
  };
  config.findService = [application](std::string_view service) { return application->findService(service); };
  return std::make_shared<ipc::Bridge>(std::move(config));
}

// Chains onto the window's page-load hook: calls `loaded` (shared by all windows) once.
void callOnFirstLoad(host::WindowHooks& hooks, const std::shared_ptr<std::function<void()>>& loaded) {
  // The old hook is moved into the new one before the assignment replaces it, and it may be empty.
  // `committed` belongs to one window, while `loaded` is shared. For Finished, Started, Finished,
  // the first Finished finds `committed` false and is ignored, and the last one makes the call.
  hooks.pageLoad = [inner = std::move(hooks.pageLoad), loaded, committed = false](
                       host::PageLoad load, const std::string& url) mutable {
    if (inner) inner(load, url);
    if (load == host::PageLoad::Started) committed = true;
    // std::exchange empties the shared function before the call, so a page event arriving during
    // the callback, or from another window later, finds nothing to run.
    if (load == host::PageLoad::Finished && committed && *loaded) std::exchange(*loaded, {})();
  };
}

}  // namespace

Result<void> createConfiguredWindows(const AppHandle& app, std::function<void()> firstPageLoaded) {
  // An empty callback is allowed: the page-load hook tests it before calling.
  auto loaded = std::make_shared<std::function<void()>>(std::move(firstPageLoaded));
  for (const WindowRecord& record : app->context().config().windows) {
    if (!record.create) continue;
    auto url = resolveWindowUrl(record.url, app->context().applicationUrl());
    // Returning here or after a failed creation skips the remaining records; windows already
    // created are not undone by this function.
    if (!url) return url.error();
    host::MainWindowParams params;
    params.window = windowOptionsFor(record);
    params.url = url->href();
    params.scripts = initScriptsFor(*app, record);
    params.bridge = makeBridge(app);
    const auto events = app->state<event::Events>();
    params.hooks = windowEventHooks(record.label, events);
    // Has to follow the assignment of params.hooks, which would otherwise overwrite the chained
    // page-load hook.
    callOnFirstLoad(params.hooks, loaded);
    auto window = app->host().createMainWindow(std::move(params));
    if (!window) return window.error();
    announceCreated(record.label, events);
  }
  return {};
}

}  // namespace halvex::app
