// The opener on a Linux desktop: GIO's default applications (mimeapps.list), GLib's process start and the
// freedesktop file manager interface on the session bus.
//
// The asynchronous calls below are started on runtime workers, which have no main context of their own, so
// their completions run on the global default context: the main thread's loop. The completions only hand
// the outcome on; they never block. The default application is started from that loop too, because its
// launch context belongs to the display, which only the main thread may use.
#include <gio/gio.h>
#include <gtk/gtk.h>

#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "gtk_shared/glib_owners.h"
#include "services/opener/desktop_launcher.h"

namespace halvex::opener {
namespace {

using gtk_shared::GErrorPtr;
using gtk_shared::GObjectPtr;

// Hands the outcome of an asynchronous GIO call to its completion, which travels as the call's user data.
template <class Finish>
void complete(gpointer data, Finish finish) {
  std::unique_ptr<Completion> done(static_cast<Completion*>(data));
  GErrorPtr error;
  bool ok = finish(error.out());
  try {
    if (ok) {
      (*done)({});
    } else {
      (*done)(fail(error ? error.message() : "the desktop did not say why"));
    }
  } catch (const std::exception&) {
    // Nothing may unwind into GLib; the completion only answers the page, whose call then stays unanswered
    // and is settled when the responder goes.
  }
}

void onDefaultLaunched(GObject* /*source*/, GAsyncResult* result, gpointer data) {
  complete(data,
           [result](GError** error) { return g_app_info_launch_default_for_uri_finish(result, error); });
}

void onItemsShown(GObject* source, GAsyncResult* result, gpointer data) {
  complete(data, [source, result](GError** error) {
    const base::COwner<GVariant, g_variant_unref> reply(
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error));
    return reply != nullptr;
  });
}

struct DefaultLaunch {
  std::string uri;
  Completion done;
};

// Main thread. The display's launch context gives the started application a startup id (X11,
// DESKTOP_STARTUP_ID) or an activation token (Wayland), stamped with the time of the user's last input
// here (the click that asked for it), so that the window manager brings its window forward instead of
// leaving it behind this one. Nothing without a display: GIO then starts it plainly.
gboolean launchDefault(gpointer data) {
  std::unique_ptr<DefaultLaunch> launch(static_cast<DefaultLaunch*>(data));
  GdkDisplay* display = gdk_display_get_default();
  const auto context = GObjectPtr<GAppLaunchContext>::adopt(
      display != nullptr ? G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display)) : nullptr);
  g_app_info_launch_default_for_uri_async(launch->uri.c_str(), context.get(), nullptr, onDefaultLaunched,
                                          new Completion(std::move(launch->done)));
  return G_SOURCE_REMOVE;
}

class GioLauncher final : public DesktopLauncher {
 public:
  void openDefault(const std::string& uri, Completion done) override {
    // An idle source, never g_main_context_invoke: that would run it right here whenever this thread
    // happened to catch the main context between two iterations of the loop.
    g_idle_add(launchDefault, new DefaultLaunch{uri, std::move(done)});
  }

  Result<void> startDetached(const std::string& program, const std::string& argument) override {
    // Without G_SPAWN_DO_NOT_REAP_CHILD GLib starts the program through an intermediate child, so it is
    // never our child to wait for; descriptors other than the standard three are closed in it.
    gchar* argv[] = {const_cast<gchar*>(program.c_str()), const_cast<gchar*>(argument.c_str()), nullptr};
    GErrorPtr error;
    bool started =
        g_spawn_async(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, error.out());
    if (!started) return fail(error ? error.message() : "the program could not be started");
    return {};
  }

  void showItems(const std::vector<std::string>& uris, Completion done) override {
    GErrorPtr error;
    const auto bus =
        GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
    if (!bus) return done(fail(error ? error.message() : "no session bus"));
    GVariantBuilder items;
    g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
    for (const std::string& uri : uris) g_variant_builder_add(&items, "s", uri.c_str());
    g_dbus_connection_call(bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                           "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &items, ""),
                           nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, onItemsShown,
                           new Completion(std::move(done)));
  }
};

}  // namespace

std::shared_ptr<DesktopLauncher> makeDesktopLauncher() {
  return std::make_shared<GioLauncher>();
}

}  // namespace halvex::opener
