#include "host/gtk/main_window.h"

#include <libsoup/soup.h>

#include <chrono>
#include <cstdio>
#include <string_view>
#include <utility>

#include "halvex/build_settings.h"
#include "host/gtk/bridge_port.h"
#include "host/gtk/main_thread.h"
#include "host/gtk/window_label.h"
#include "host/response_rules.h"
#include "ipc/bridge.h"

namespace halvex::host::gtk {

namespace {

// Three reloads within a minute cover a one-off crash and its aftermath; a page that kills its content
// process on every load is then left alone instead of reloading forever.
constexpr std::size_t kMaxCrashReloads = 3;
constexpr auto kCrashWindow = std::chrono::seconds(60);

std::string userDirectory(const char* base, const std::string& appId) {
  GCharPtr path(g_build_filename(base, appId.c_str(), nullptr));
  return path.get();
}

// Content-Disposition "attachment": the server asks for a download even of a type the web view could show.
bool isAttachment(WebKitURIResponse* response) {
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  const char* value = headers ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
  return value && isAttachmentDisposition(value);
}

GdkRGBA toGdk(const Rgba& color) {
  return GdkRGBA{color.red / 255.0, color.green / 255.0, color.blue / 255.0, color.alpha / 255.0};
}

}  // namespace

GtkMainWindow::GtkMainWindow(MainWindowSpec spec)
    : label_(spec.window.label),
      spec_(std::move(spec)),
      port_(std::make_shared<BridgePort>(this, label_)),
      crashGuard_(kMaxCrashReloads, kCrashWindow) {}

GtkMainWindow::~GtkMainWindow() {
  port_->detach();
  if (contentManager_) g_signal_handlers_disconnect_by_data(contentManager_.get(), this);
  if (GtkSettings* settings = gtk_settings_get_default())
    g_signal_handlers_disconnect_by_data(settings, this);
  if (leaveSource_) g_source_remove(leaveSource_);
  if (!destroyed_ && window_) {
    g_signal_handlers_disconnect_by_data(window_, this);
    if (view_) g_signal_handlers_disconnect_by_data(view_, this);
    gtk_widget_destroy(GTK_WIDGET(window_));
  }
}

Result<std::unique_ptr<GtkMainWindow>> GtkMainWindow::create(GtkApplication* app, const AppIdentity& identity,
                                                             MainWindowSpec spec) {
  std::unique_ptr<GtkMainWindow> window(new GtkMainWindow(std::move(spec)));
  if (auto built = window->buildWebView(identity); !built) return built.error();
  window->buildWindow(app);
  window->connectPolicies();
  window->connectInput();
  webkit_web_view_load_uri(window->view_, window->spec_.url.c_str());
  if (window->spec_.window.visible) {
    gtk_widget_show_all(GTK_WIDGET(window->window_));
    gtk_widget_grab_focus(GTK_WIDGET(window->view_));
    if (window->spec_.window.focus) gtk_window_present(window->window_);
  }
  return window;
}

Result<void> GtkMainWindow::buildWebView(const AppIdentity& identity) {
  const WindowOptions& options = spec_.window;

  // The persistent store lives under the user's data directory, named by the application id. WebKit keeps
  // cookies only in memory unless the cookie manager is given a file of its own.
  GObjectPtr<WebKitWebsiteDataManager> data;
  if (options.incognito) {
    data = GObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new_ephemeral());
  } else {
    std::string dataDir = userDirectory(g_get_user_data_dir(), identity.id);
    std::string cacheDir = userDirectory(g_get_user_cache_dir(), identity.id);
    data = GObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
        "base-data-directory", dataDir.c_str(), "base-cache-directory", cacheDir.c_str(), nullptr));
    GCharPtr cookies(g_build_filename(dataDir.c_str(), "cookies.sqlite", nullptr));
    webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(data.get()),
                                                 cookies.get(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  }
  context_ =
      GObjectPtr<WebKitWebContext>::adopt(webkit_web_context_new_with_website_data_manager(data.get()));

  // The builder may name one extra certificate, trusted for the service host only (demo and test builds).
  if (!settings::kTrustedCert.empty()) {
    std::string path(settings::kTrustedCert);
    GErrorPtr error;
    auto cert =
        GObjectPtr<GTlsCertificate>::adopt(g_tls_certificate_new_from_file(path.c_str(), error.out()));
    if (!cert) return fail("cannot read the trusted certificate " + path + ": " + error.message());
    webkit_web_context_allow_tls_certificate_for_host(context_.get(), cert.get(),
                                                      certificateHost(settings::kServiceHost).c_str());
  }

  g_signal_connect(context_.get(), "download-started",
                   G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer) {
                     // Nothing in this application saves files from the web: every download is stopped
                     // before it writes a byte.
                     webkit_download_cancel(download);
                   }),
                   nullptr);

  contentManager_ = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());

  auto owned = GObjectPtr<WebKitSettings>::adopt(webkit_settings_new());
  WebKitSettings* settings = owned.get();
  webkit_settings_set_enable_javascript_markup(settings, !options.javascriptDisabled);
  webkit_settings_set_enable_tabs_to_links(settings, TRUE);
  webkit_settings_set_enable_fullscreen(settings, TRUE);
  webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_enable_media_stream(settings, TRUE);
  if (options.userAgent) webkit_settings_set_user_agent(settings, options.userAgent->c_str());

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                                       "user-content-manager", contentManager_.get(), "settings", settings,
                                       nullptr));

  GdkRGBA background = options.transparent       ? GdkRGBA{0, 0, 0, 0}
                       : options.backgroundColor ? toGdk(*options.backgroundColor)
                                                 : GdkRGBA{1, 1, 1, 1};
  webkit_web_view_set_background_color(view_, &background);

  if (spec_.bridge) {
    if (auto connected = connectBridgeScheme(); !connected) return connected.error();
  }
  addUserScripts();
  return {};
}

void GtkMainWindow::addUserScripts() {
  auto add = [this](const std::string& source, bool mainFrameOnly) {
    BoxedPtr<WebKitUserScript, webkit_user_script_unref> script(webkit_user_script_new(
        source.c_str(),
        mainFrameOnly ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    webkit_user_content_manager_add_script(contentManager_.get(), script.get());
  };
  std::string_view shim = ipc::ipcShimScript();
  if (spec_.bridge) add(std::string(shim), true);
  for (const auto& script : spec_.scripts) {
    // The bridge's own list starts with the same shim; a second copy would throw on redefining window.ipc.
    if (spec_.bridge && script.source == shim) continue;
    add(script.source, script.mainFrameOnly);
  }
}

void GtkMainWindow::buildWindow(GtkApplication* app) {
  const WindowOptions& options = spec_.window;
  window_ = GTK_WINDOW(gtk_application_window_new(app));
  setWindowLabel(window_, label_);
  gtk_window_set_title(window_, options.title.c_str());
  gtk_window_set_default_size(window_, static_cast<int>(options.width), static_cast<int>(options.height));

  if (options.minWidth || options.minHeight) {
    minSize_ = PhysicalSize{static_cast<std::uint32_t>(options.minWidth.value_or(0)),
                            static_cast<std::uint32_t>(options.minHeight.value_or(0))};
  }
  if (options.maxWidth || options.maxHeight) {
    maxSize_ = PhysicalSize{static_cast<std::uint32_t>(options.maxWidth.value_or(G_MAXINT16)),
                            static_cast<std::uint32_t>(options.maxHeight.value_or(G_MAXINT16))};
  }
  applyGeometryHints();
  maximizable_ = options.maximizable;
  minimizable_ = options.minimizable;
  alwaysOnTop_ = options.alwaysOnTop;

  if (options.x && options.y) {
    gtk_window_move(window_, static_cast<int>(*options.x), static_cast<int>(*options.y));
  } else if (options.center) {
    gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  }
  gtk_window_set_resizable(window_, options.resizable);
  gtk_window_set_deletable(window_, options.closable);
  gtk_window_set_decorated(window_, options.decorations);
  gtk_window_set_keep_above(window_, options.alwaysOnTop);
  gtk_window_set_keep_below(window_, options.alwaysOnBottom);
  gtk_window_set_skip_taskbar_hint(window_, options.skipTaskbar);
  gtk_window_set_focus_on_map(window_, options.focus);
  if (options.visibleOnAllWorkspaces) gtk_window_stick(window_);
  if (options.maximized) gtk_window_maximize(window_);
  if (options.fullscreen) gtk_window_fullscreen(window_);

  // The web view draws nothing before the page's first paint, so the window behind it shows the background
  // colour until then (and keeps GTK's theme colour from flashing through).
  if (options.backgroundColor && !options.transparent) {
    const Rgba& c = *options.backgroundColor;
    std::string css = "window { background-color: rgba(" + std::to_string(c.red) + "," +
                      std::to_string(c.green) + "," + std::to_string(c.blue) + "," +
                      std::to_string(c.alpha / 255.0) + "); }";
    auto provider = GObjectPtr<GtkCssProvider>::adopt(gtk_css_provider_new());
    gtk_css_provider_load_from_data(provider.get(), css.c_str(), -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window_)),
                                   GTK_STYLE_PROVIDER(provider.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));

  // Keys go to the page before the menu's shortcuts, as a browser does: a page that handles Ctrl+Z itself
  // keeps it. WebKit answers asynchronously and sends a key the page left alone through the window again;
  // the second time the web view passes it on and the shortcuts get their turn. Either way the key has
  // been dealt with here: GTK's default handler would hand it to the web view once more, which forwards it
  // to the page as a new key press, and a key the page ignores would come back without end.
  g_signal_connect(window_, "key-press-event",
                   G_CALLBACK(+[](GtkWidget* widget, GdkEventKey* event, gpointer) -> gboolean {
                     GtkWindow* window = GTK_WINDOW(widget);
                     if (!gtk_window_propagate_key_event(window, event))
                       gtk_window_activate_key(window, event);
                     return GDK_EVENT_STOP;
                   }),
                   nullptr);
  g_signal_connect(window_, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                     return static_cast<GtkMainWindow*>(self)->onDeleteEvent();
                   }),
                   this);
  g_signal_connect(
      window_, "destroy",
      G_CALLBACK(+[](GtkWidget*, gpointer self) { static_cast<GtkMainWindow*>(self)->onDestroy(); }), this);
  connectWindowEvents();
  g_signal_connect(window_, "window-state-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* event, gpointer self) -> gboolean {
                     static_cast<GtkMainWindow*>(self)->onWindowState(event);
                     return FALSE;
                   }),
                   this);
}

void GtkMainWindow::connectPolicies() {
  g_signal_connect(view_, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                     static_cast<GtkMainWindow*>(self)->onLoadChanged(event);
                   }),
                   this);
  // The address the engine reports may belong to a load that has not committed: CommittedPage sorts it.
  g_signal_connect(view_, "notify::uri", G_CALLBACK(+[](GObject*, GParamSpec*, gpointer self) {
                     static_cast<GtkMainWindow*>(self)->onAddressChanged();
                   }),
                   this);
  g_signal_connect(view_, "decide-policy",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision,
                                  WebKitPolicyDecisionType type, gpointer self) -> gboolean {
                     return static_cast<GtkMainWindow*>(self)->onDecidePolicy(decision, type);
                   }),
                   this);
  // window.open and target links: no second window exists in this application, so the page gets null.
  g_signal_connect(
      view_, "create",
      G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* { return nullptr; }),
      nullptr);
  g_signal_connect(view_, "web-process-terminated",
                   G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) {
                     static_cast<GtkMainWindow*>(self)->onWebProcessTerminated(reason);
                   }),
                   this);
  g_signal_connect(
      view_, "run-file-chooser",
      G_CALLBACK(+[](WebKitWebView*, WebKitFileChooserRequest* request, gpointer self) -> gboolean {
        return static_cast<GtkMainWindow*>(self)->onRunFileChooser(request);
      }),
      this);
  g_signal_connect(
      view_, "permission-request",
      G_CALLBACK(+[](WebKitWebView*, WebKitPermissionRequest* request, gpointer self) -> gboolean {
        return static_cast<GtkMainWindow*>(self)->onPermissionRequest(request);
      }),
      this);
}

void GtkMainWindow::onLoadChanged(WebKitLoadEvent event) {
  const char* uri = webkit_web_view_get_uri(view_);
  std::string current = uri ? uri : "";
  if (event == WEBKIT_LOAD_STARTED) {
    committed_.loadStarted();
  } else if (event == WEBKIT_LOAD_COMMITTED) {
    committed_.committed(current);
    if (spec_.bridge) spec_.bridge->onPageCommitted(*port_);
    if (spec_.hooks.pageLoad) spec_.hooks.pageLoad(PageLoad::Started, current);
    for (const auto& script : pending_.release()) runNow(script);
  } else if (event == WEBKIT_LOAD_FINISHED) {
    committed_.loadEnded();
    if (spec_.hooks.pageLoad) spec_.hooks.pageLoad(PageLoad::Finished, current);
  }
}

void GtkMainWindow::onAddressChanged() {
  if (const char* uri = webkit_web_view_get_uri(view_)) committed_.addressChanged(uri);
}

bool GtkMainWindow::onDecidePolicy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) const {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      auto* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (spec_.hooks.navigation && !spec_.hooks.navigation(uri ? uri : "")) {
        webkit_policy_decision_ignore(decision);
      } else {
        webkit_policy_decision_use(decision);
      }
      return true;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      // A link with a target of its own would open a second window; there is none in this application.
      webkit_policy_decision_ignore(decision);
      return true;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      // A response the web view cannot show, or one the server marks as an attachment, would become a
      // download; nothing is downloaded here, so such a response is dropped and the current page stays.
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      if (webkit_response_policy_decision_is_mime_type_supported(response) &&
          !isAttachment(webkit_response_policy_decision_get_response(response))) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return true;
    }
  }
  return false;
}

void GtkMainWindow::onWebProcessTerminated(WebKitWebProcessTerminationReason reason) {
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  if (!crashGuard_.shouldReload(CrashGuard::Clock::now())) {
    std::fprintf(stderr, "The page's content process keeps ending; the page is not reloaded again.\n");
    return;
  }
  // Reloading inside the signal would race WebKit's own clean-up of the dead process.
  WebKitWebView* view = view_;
  g_object_ref(view);
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        webkit_web_view_reload(WEBKIT_WEB_VIEW(data));
        return G_SOURCE_REMOVE;
      },
      view, g_object_unref);
}

bool GtkMainWindow::onDeleteEvent() const {
  // True keeps the window: the application holds the close and decides later.
  return spec_.hooks.closeRequested && spec_.hooks.closeRequested();
}

void GtkMainWindow::onDestroy() {
  destroyed_ = true;
  port_->detach();
  view_ = nullptr;
  window_ = nullptr;
  if (spec_.hooks.destroyed) spec_.hooks.destroyed();
}

void GtkMainWindow::onWindowState(GdkEventWindowState* event) {
  fullScreen_ = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  minimized_ = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

void GtkMainWindow::close() {
  if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
}

void GtkMainWindow::requestClose() {
  if (window_) gtk_window_close(window_);
}

std::string GtkMainWindow::url() const {
  const char* uri = view_ ? webkit_web_view_get_uri(view_) : nullptr;
  return uri ? uri : "";
}

void GtkMainWindow::evaluateScript(std::string script) {
  if (pending_.queueIfPending(script)) return;
  if (onMainThread()) {
    runNow(script);
    return;
  }
  // The window may be gone by the time the loop runs this: go through the port, which knows.
  postToMainThread(
      [port = port_, script = std::move(script)]() mutable { port->evaluateScript(std::move(script)); });
}

void GtkMainWindow::runNow(const std::string& script) {
  if (!view_) return;
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
}

void GtkMainWindow::reload() {
  if (view_) webkit_web_view_reload(view_);
}

void GtkMainWindow::executeEditingCommand(const char* command) {
  if (view_) webkit_web_view_execute_editing_command(view_, command);
}

void GtkMainWindow::toggleFullScreen() {
  if (!window_) return;
  if (fullScreen_) {
    gtk_window_unfullscreen(window_);
  } else {
    gtk_window_fullscreen(window_);
  }
}

void GtkMainWindow::minimize() {
  if (window_) gtk_window_iconify(window_);
}

void GtkMainWindow::toggleMaximized() {
  if (!window_) return;
  if (gtk_window_is_maximized(window_)) {
    gtk_window_unmaximize(window_);
  } else {
    gtk_window_maximize(window_);
  }
}

}  // namespace halvex::host::gtk
