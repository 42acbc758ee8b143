#include "host/gtk/gtk_host.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "base/c_boundary.h"
#include "host/gtk/main_thread.h"
#include "host/gtk/signal_trampoline.h"
#include "host/gtk/startup_token.h"

namespace halvex::host {
namespace gtk {

using gtk_shared::GObjectPtr;

namespace {

// The action behind each menu action; the menu refers to them as "menu.<name>". A switch without a default,
// so a new action does not build until it has a name.
const char* actionName(MenuAction action) {
  switch (action) {
    case MenuAction::About:
      return "about";
    case MenuAction::Quit:
      return "quit";
    case MenuAction::CloseWindow:
      return "close";
    case MenuAction::Undo:
      return "undo";
    case MenuAction::Redo:
      return "redo";
    case MenuAction::Cut:
      return "cut";
    case MenuAction::Copy:
      return "copy";
    case MenuAction::Paste:
      return "paste";
    case MenuAction::SelectAll:
      return "select-all";
    case MenuAction::ToggleFullScreen:
      return "fullscreen";
    case MenuAction::Minimize:
      return "minimize";
    case MenuAction::Zoom:
      return "zoom";
    case MenuAction::Separator:
      return nullptr;
  }
  return nullptr;
}

// The menu's actions live in a group of the main window, not in the application's action map: GApplication
// exports that map on the session bus (org.gtk.Actions), where any program of the user could quit the
// application or cut and paste in the page. A window's inserted groups stay in the process.
constexpr const char* kMenuActionPrefix = "menu";

// How long a quitting process waits for the bus to take back the application's name.
constexpr int kReleaseNameTimeoutMs = 2000;

struct ActionTarget {
  class GtkHost* host;
  MenuAction action;
};

}  // namespace

GtkHost::GtkHost(AppIdentity identity) : identity_(std::move(identity)) {
  // GTK 3 reads a launcher's token only from DESKTOP_STARTUP_ID, for its first window and for the activation
  // it sends a running process; newer launchers on Wayland may pass XDG_ACTIVATION_TOKEN alone. Neither may
  // reach the programs this process starts later (GTK clears its own variable when it reads it).
  if (const char* token = g_getenv("XDG_ACTIVATION_TOKEN")) {
    if (g_getenv("DESKTOP_STARTUP_ID") == nullptr) g_setenv("DESKTOP_STARTUP_ID", token, TRUE);
    g_unsetenv("XDG_ACTIVATION_TOKEN");
  }
  const GApplicationFlags flags =
      identity_.singleInstance ? G_APPLICATION_DEFAULT_FLAGS : G_APPLICATION_NON_UNIQUE;
  app_ = GObjectPtr<GtkApplication>::adopt(gtk_application_new(identity_.id.c_str(), flags));
  g_set_application_name(identity_.name.c_str());
  connectSignal<"startup", &GtkHost::onStartup>(app_.get(), this);
  connectSignal<"activate", &GtkHost::onActivate>(app_.get(), this);
}

GtkHost::~GtkHost() {
  window_.reset();
  g_signal_handlers_disconnect_by_data(app_.get(), this);
}

Result<void> GtkHost::installMenu(const MenuBar& menu) {
  menu_ = menu;
  if (started_) applyMenu();
  return {};
}

int GtkHost::run(std::function<void()> onReady) {
  if (!gtk::onMainThread()) {
    std::fprintf(stderr, "The event loop must be created on the main thread!\n");
    return 1;
  }
  onReady_ = std::move(onReady);
  // A later start of the application makes the running one's run() activate again (onActivate); in that
  // later process run() returns 0 at once, without startup or onReady.
  int status = g_application_run(G_APPLICATION(app_.get()), 0, nullptr);
  window_.reset();
  releaseBusName();
  return status != 0 ? status : exitStatus_.load();
}

void GtkHost::releaseBusName() {
  // GApplication keeps the name until the connection closes. A restart after an update replaces this process
  // right after the loop, and the new program must find the name free rather than hand over to this one:
  // give it back now and wait until the bus has taken it.
  GApplication* app = G_APPLICATION(app_.get());
  if (!identity_.singleInstance || !g_application_get_is_registered(app) || g_application_get_is_remote(app))
    return;
  GDBusConnection* bus = g_application_get_dbus_connection(app);
  if (bus == nullptr) return;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
      g_variant_new("(s)", identity_.id.c_str()), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
      kReleaseNameTimeoutMs, nullptr, nullptr);
  if (reply != nullptr) g_variant_unref(reply);
}

void GtkHost::onStartup() {
  started_ = true;
  applyIcons();
  appearance_ = std::make_unique<DesktopAppearance>();
  menuActions_ = GObjectPtr<GSimpleActionGroup>::adopt(g_simple_action_group_new());
  for (int i = 0; i < static_cast<int>(MenuAction::Separator); ++i) {
    const auto menuAction = static_cast<MenuAction>(i);
    GSimpleAction* action = g_simple_action_new(actionName(menuAction), nullptr);
    g_signal_connect_data(
        action, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer data) {
          auto* target = static_cast<ActionTarget*>(data);
          base::guarded("a menu action", [&] { target->host->perform(target->action); });
        }),
        new ActionTarget{this, menuAction},
        [](gpointer data, GClosure*) { delete static_cast<ActionTarget*>(data); }, GConnectFlags{});
    g_action_map_add_action(G_ACTION_MAP(menuActions_.get()), G_ACTION(action));
    g_object_unref(action);
  }
  if (menu_) applyMenu();
}

void GtkHost::applyIcons() {
  // The default icon list covers every window made later, the main window and dialogs alike. GTK keeps it
  // for the rest of the process, so each pixbuf holds a copy of its pixels.
  GList* pixbufs = nullptr;
  std::uint32_t largest = 0;
  for (const IconImage& icon : identity_.icons) {
    if (icon.size == 0 || icon.rgba.size() != static_cast<std::size_t>(icon.size) * icon.size * 4) continue;
    GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
    const int size = static_cast<int>(icon.size);
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, size, size, size * 4);
    g_bytes_unref(bytes);
    pixbufs = g_list_append(pixbufs, pixbuf);
    if (icon.size > largest) {
      largest = icon.size;
      logo_ = GObjectPtr<GdkPixbuf>::retain(pixbuf);
    }
  }
  if (!pixbufs) return;
  gtk_window_set_default_icon_list(pixbufs);
  g_list_free_full(pixbufs, g_object_unref);
}

void GtkHost::onActivate() {
  // Activation repeats when the application is started again (or the desktop asks again); windows are
  // created from the first one only. GTK has already handed the startup id or token that came with the
  // request to the display, so presenting passes it on and the window manager raises the window.
  if (activated_) {
    if (window_ && window_->gtkWindow()) gtk_window_present(window_->gtkWindow());
    return;
  }
  activated_ = true;
  // Keeps the application alive until onReady has created its window, even if that takes a while.
  g_application_hold(G_APPLICATION(app_.get()));
  if (onReady_) onReady_();
  g_application_release(G_APPLICATION(app_.get()));
}

void GtkHost::presentMainWindow(const std::string& activationToken) {
  GtkWindow* window = window_ ? window_->gtkWindow() : nullptr;
  if (window == nullptr) return;
  if (!activationToken.empty()) useStartupToken(gtk_widget_get_display(GTK_WIDGET(window)), activationToken);
  gtk_window_present(window);
  // Ends the desktop's startup sequence for the token, as GtkApplication does after an activation.
  if (!activationToken.empty()) gdk_notify_startup_complete();
}

void GtkHost::applyMenu() {
  GMenu* bar = g_menu_new();
  for (const auto& submenu : menu_->submenus) {
    GMenu* items = g_menu_new();
    GMenu* section = g_menu_new();
    auto flush = [&] {
      if (g_menu_model_get_n_items(G_MENU_MODEL(section)) > 0)
        g_menu_append_section(items, nullptr, G_MENU_MODEL(section));
      g_object_unref(section);
      section = g_menu_new();
    };
    for (const auto& item : submenu.items) {
      if (item.action == MenuAction::Separator) {
        flush();
        continue;
      }
      std::string detailed = std::string(kMenuActionPrefix) + "." + actionName(item.action);
      g_menu_append(section, item.text.c_str(), detailed.c_str());
      if (!item.shortcut.empty()) {
        const char* accels[] = {item.shortcut.c_str(), nullptr};
        gtk_application_set_accels_for_action(app_.get(), detailed.c_str(), accels);
      }
    }
    flush();
    g_object_unref(section);
    g_menu_append_submenu(bar, submenu.title.c_str(), G_MENU_MODEL(items));
    g_object_unref(items);
  }
  gtk_application_set_menubar(app_.get(), G_MENU_MODEL(bar));
  g_object_unref(bar);
}

void GtkHost::perform(MenuAction action) {
  GtkMainWindow* window = window_ && window_->gtkWindow() ? window_.get() : nullptr;
  switch (action) {
    case MenuAction::About:
      showAbout();
      return;
    case MenuAction::Quit:
      exit(0);
      return;
    case MenuAction::CloseWindow:
      if (window) window->requestClose();
      return;
    case MenuAction::Undo:
      if (window) window->executeEditingCommand(WEBKIT_EDITING_COMMAND_UNDO);
      return;
    case MenuAction::Redo:
      if (window) window->executeEditingCommand(WEBKIT_EDITING_COMMAND_REDO);
      return;
    case MenuAction::Cut:
      if (window) window->executeEditingCommand(WEBKIT_EDITING_COMMAND_CUT);
      return;
    case MenuAction::Copy:
      if (window) window->executeEditingCommand(WEBKIT_EDITING_COMMAND_COPY);
      return;
    case MenuAction::Paste:
      if (window) window->executeEditingCommand(WEBKIT_EDITING_COMMAND_PASTE);
      return;
    case MenuAction::SelectAll:
      if (window) window->executeEditingCommand(WEBKIT_EDITING_COMMAND_SELECT_ALL);
      return;
    case MenuAction::ToggleFullScreen:
      if (window) window->toggleFullScreen();
      return;
    case MenuAction::Minimize:
      if (window) window->minimize();
      return;
    case MenuAction::Zoom:
      if (window) window->toggleMaximized();
      return;
    case MenuAction::Separator:
      return;
  }
}

void GtkHost::showAbout() {
  // Name and version only: the application carries no rights notice, credits or website.
  GtkWindow* parent = window_ ? window_->gtkWindow() : nullptr;
  gtk_show_about_dialog(parent, "program-name", identity_.name.c_str(), "version", identity_.version.c_str(),
                        "title", ("About " + identity_.name).c_str(), "logo", logo_.get(), nullptr);
}

Result<Window*> GtkHost::createMainWindow(MainWindowParams params) {
  if (window_) return fail("the main window exists already");
  if (!activated_) return fail("the main window can only be created once the event loop is ready");
  // Web content runs confined wherever the sandbox can start. Where it cannot, the page still loads, as
  // every WebKitGTK 4.1 program loads it by default, rather than leaving the user without the workspace: a
  // start from the desktop's menu would otherwise show no window and no reason.
  const std::optional<std::string>& unavailable = sandboxProbe_.failure();
  if (unavailable) {
    std::fprintf(stderr, "[halvex] the web content sandbox cannot start (%s); pages run unconfined\n",
                 unavailable->c_str());
  }
  auto created = GtkMainWindow::create(app_.get(), identity_, std::move(params), !unavailable);
  if (!created) return created.error();
  window_ = std::move(created.value());
  // The menu bar and the shortcuts find their actions through the window they act in.
  gtk_widget_insert_action_group(GTK_WIDGET(window_->gtkWindow()), kMenuActionPrefix,
                                 G_ACTION_GROUP(menuActions_.get()));
  return static_cast<Window*>(window_.get());
}

void GtkHost::post(std::function<void()> fn) {
  postToMainThread(std::move(fn));
}

void GtkHost::exit(int status) {
  exitStatus_ = status;
  GApplication* app = G_APPLICATION(app_.get());
  g_object_ref(app);
  postToMainThread([app] {
    g_application_quit(app);
    g_object_unref(app);
  });
}

bool GtkHost::onMainThread() const {
  return gtk::onMainThread();
}

}  // namespace gtk

std::unique_ptr<Host> createHost(const AppIdentity& identity) {
  return std::make_unique<gtk::GtkHost>(identity);
}

}  // namespace halvex::host
