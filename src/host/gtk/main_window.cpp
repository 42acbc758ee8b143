#include "host/gtk/main_window.h"

#include <chrono>
#include <cstdio>
#include <string_view>
#include <utility>

#include "base/c_boundary.h"
#include "gtk_shared/window_label.h"
#include "host/gtk/bridge_port.h"
#include "host/gtk/main_thread.h"
#include "host/gtk/signal_trampoline.h"
#include "ipc/bridge.h"

namespace halvex::host::gtk {

using gtk_shared::GObjectPtr;

namespace {

// Three reloads within a minute cover a one-off crash and its aftermath; a page that kills its content
// process on every load is then left alone instead of reloading forever.
constexpr std::size_t kMaxCrashReloads = 3;
constexpr auto kCrashWindow = std::chrono::seconds(60);

}  // namespace

GtkMainWindow::GtkMainWindow(MainWindowParams params)
    : label_(params.window.label),
      params_(std::move(params)),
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
                                                             MainWindowParams params, bool sandboxed) {
  std::unique_ptr<GtkMainWindow> window(new GtkMainWindow(std::move(params)));
  if (auto built = window->buildWebView(identity, sandboxed); !built) return built.error();
  window->buildWindow(app);
  window->connectPolicies();
  window->connectInput();
  window->connectContextMenu();
  webkit_web_view_load_uri(window->view_, window->params_.url.c_str());
  if (window->params_.window.visible) {
    gtk_widget_show_all(GTK_WIDGET(window->window_));
    gtk_widget_grab_focus(GTK_WIDGET(window->view_));
    if (window->params_.window.focus) gtk_window_present(window->window_);
  }
  return window;
}

void GtkMainWindow::buildWindow(GtkApplication* app) {
  const WindowOptions& options = params_.window;
  window_ = GTK_WINDOW(gtk_application_window_new(app));
  gtk_shared::setWindowLabel(window_, label_);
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
                     base::guarded("key-press-event", [&] {
                       GtkWindow* window = GTK_WINDOW(widget);
                       if (!gtk_window_propagate_key_event(window, event))
                         gtk_window_activate_key(window, event);
                     });
                     return GDK_EVENT_STOP;
                   }),
                   nullptr);
  connectSignal<"delete-event", &GtkMainWindow::onDeleteEvent, GdkEvent*>(window_, this);
  connectSignal<"destroy", &GtkMainWindow::onDestroy>(window_, this);
  connectWindowEvents();
  watchEvent<"window-state-event", &GtkMainWindow::onWindowState, GdkEventWindowState>(window_, this);
}

bool GtkMainWindow::onDeleteEvent() const {
  // True keeps the window: the application holds the close and decides later.
  return params_.hooks.closeRequested && params_.hooks.closeRequested();
}

void GtkMainWindow::onDestroy() {
  destroyed_ = true;
  port_->detach();
  view_ = nullptr;
  window_ = nullptr;
  if (params_.hooks.destroyed) params_.hooks.destroyed();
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
