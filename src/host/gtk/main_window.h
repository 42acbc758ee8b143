// The main window and its web view on GTK 3 + WebKitGTK.
//
// Main thread only, except evaluateScript(). The GtkMainWindow object is owned by the GtkHost; the GTK
// window it creates is destroyed by GTK (close button, close()); after that the object stays inert until
// the host drops it. The bridge reaches the web view through a port (ipc::WebViewPort) that may outlive
// both.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "gtk_shared/glib_owners.h"
#include "host/committed_page.h"
#include "host/crash_guard.h"
#include "host/drag_tracker.h"
#include "host/gtk/spell_checking.h"
#include "host/mouse_buttons.h"
#include "host/pending_scripts.h"
#include "host/window_host.h"

namespace halvex::host::gtk {

class BridgePort;

class GtkMainWindow final : public Window, public WebView, public WindowControls {
 public:
  // Creates the window, its web view and its web context, installs scripts, handlers and policies and
  // starts loading params.url. `sandboxed` confines the web context's content processes (SandboxProbe).
  static Result<std::unique_ptr<GtkMainWindow>> create(GtkApplication* app, const AppIdentity& identity,
                                                       MainWindowParams params, bool sandboxed);
  ~GtkMainWindow() override;

  // Window
  const std::string& label() const override { return label_; }
  WebView& webView() override { return *this; }
  void close() override;
  WindowControls* controls() override { return this; }

  // WindowControls (main_window_controls.cpp)
  std::string title() const override;
  void setTitle(const std::string& title) override;
  double scaleFactor() const override;
  PhysicalSize innerSize() const override;
  PhysicalSize outerSize() const override;
  bool knowsPositions() const override;
  PhysicalPosition innerPosition() const override;
  PhysicalPosition outerPosition() const override;
  Theme theme() const override;
  bool is(State state) const override;
  void set(Setting setting, bool on) override;
  void perform(Action action) override;
  void setSize(Dimensions size) override;
  void setMinSize(std::optional<Dimensions> size) override;
  void setMaxSize(std::optional<Dimensions> size) override;
  void setPosition(Dimensions position) override;

  // WebView
  const std::string& windowLabel() const override { return label_; }
  std::string url() const override;
  void evaluateScript(std::string script) override;
  void reload() override;

  // The document the web view shows, as calls from the page are credited (see CommittedPage).
  const std::string& committedUrl() const { return committed_.url(); }
  std::uint64_t committedPage() const { return committed_.number(); }

  // Menu actions.
  void requestClose();
  void executeEditingCommand(const char* command);
  void toggleFullScreen();
  void minimize();
  void toggleMaximized();
  GtkWindow* gtkWindow() const { return window_; }

 private:
  explicit GtkMainWindow(MainWindowParams params);

  Result<void> buildWebView(const AppIdentity& identity, bool sandboxed);
  void buildWindow(GtkApplication* app);
  void connectPolicies();
  void connectInput();
  Result<void> connectBridgeScheme();
  void addUserScripts();
  // The content processes' sandbox (main_window_sandbox.cpp); before the first web process.
  void confineWebProcesses(bool sandboxed);

  // Signal targets; each static trampoline forwards to one of these.
  void onLoadChanged(WebKitLoadEvent event);
  bool onLoadFailed();
  void onAddressChanged();
  bool onDecidePolicy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) const;
  void onWebProcessTerminated(WebKitWebProcessTerminationReason reason);
  bool onDeleteEvent() const;
  void onDestroy();
  bool onExtraButton(GdkEventButton* event);
  bool onRunFileChooser(WebKitFileChooserRequest* request);
  bool onPermissionRequest(WebKitPermissionRequest* request);
  void onWindowState(GdkEventWindowState* event);

  // The context menu without the items this shell refuses (main_window_context_menu.cpp).
  void connectContextMenu();
  bool onContextMenu(WebKitContextMenu* menu, GdkEvent* event, WebKitHitTestResult* hit) const;

  // Window events for the application (main_window_events.cpp).
  void connectWindowEvents();
  void onConfigure(GdkEventConfigure* event);
  void onFocusChanged(GdkEventFocus* event) const;
  void onScaleChanged();
  void onThemeSettingChanged();
  // The window's size limits and the window manager functions it offers (main_window_controls.cpp).
  void applyGeometryHints();
  void applyWindowFunctions();
  int logical(double value, bool physical) const;

  // Native drag and drop (main_window_drop.cpp).
  void connectDragAndDrop();
  // Carries out what the drag tracker decided for a signal; `context` is null for the idle leave check.
  void takeDragStep(DragTracker::Step step, GdkDragContext* context, guint time);
  void requestDragData(GdkDragContext* context, guint time);

  void runNow(const std::string& script);

  // Bridge traffic (main_window_bridge.cpp).
  void onSchemeRequest(WebKitURISchemeRequest* request);
  void onScriptMessage(WebKitJavascriptResult* message);

  std::string label_;
  MainWindowParams params_;
  GtkWindow* window_ = nullptr;    // owned by GTK's toplevel list until destroyed
  WebKitWebView* view_ = nullptr;  // owned by window_
  gtk_shared::GObjectPtr<WebKitWebContext> context_;
  gtk_shared::GObjectPtr<WebKitUserContentManager> contentManager_;
  std::unique_ptr<SpellChecking> spelling_;  // made with the web context
  std::shared_ptr<BridgePort> port_;
  PendingScripts pending_;
  CommittedPage committed_;
  CrashGuard crashGuard_;
  ClickCounter clicks_;            // the page's `detail` of the extra buttons
  bool loadFailed_ = false;        // since the last commit, a load failed
  bool showingErrorPage_ = false;  // the committed page is WebKit's error page
  bool fullScreen_ = false;
  bool minimized_ = false;
  bool destroyed_ = false;

  // What GTK cannot be asked afterwards: the window's limits and the flags the page may set and read.
  std::optional<PhysicalSize> minSize_;  // logical pixels, despite the type: what the hints hold
  std::optional<PhysicalSize> maxSize_;
  bool maximizable_ = true;
  bool minimizable_ = true;
  bool alwaysOnTop_ = false;

  // The last values reported to the application, so that each change is reported once.
  std::optional<PhysicalSize> reportedSize_;
  std::optional<PhysicalPosition> reportedPosition_;
  int reportedScale_ = 0;
  Theme reportedTheme_ = Theme::Light;

  DragTracker drag_;
  unsigned leaveSource_ = 0;  // the idle source of a scheduled leave check
};

}  // namespace halvex::host::gtk
