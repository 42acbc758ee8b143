#include "host/gtk/desktop_appearance.h"

#include <cstring>
#include <memory>

#include "base/c_boundary.h"

namespace halvex::host::gtk {

using gtk_shared::GErrorPtr;
using gtk_shared::GObjectPtr;

namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettingsInterface = "org.freedesktop.portal.Settings";
constexpr const char* kNamespace = "org.freedesktop.appearance";
constexpr const char* kKey = "color-scheme";
constexpr const char* kPreferDark = "gtk-application-prefer-dark-theme";
constexpr const char* kThemeName = "gtk-theme-name";
// A portal that does not answer in this time is taken as absent: the GTK theme decides meanwhile. The
// read at start holds up the window, so it waits less; a portal that answers later is read again.
constexpr int kReadTimeoutMs = 5000;
constexpr int kStartReadTimeoutMs = 500;

// The colour scheme inside a portal value: a "u", wrapped once by ReadOne and SettingChanged and twice by
// the older Read. Anything else is no preference.
ColorScheme schemeOf(GVariant* value) {
  GVariant* inner = g_variant_ref(value);
  for (int depth = 0; depth < 2 && g_variant_is_of_type(inner, G_VARIANT_TYPE_VARIANT); ++depth) {
    GVariant* next = g_variant_get_variant(inner);
    g_variant_unref(inner);
    inner = next;
  }
  const ColorScheme scheme = g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32)
                                 ? colorSchemeFromPortal(g_variant_get_uint32(inner))
                                 : ColorScheme::NoPreference;
  g_variant_unref(inner);
  return scheme;
}

// Portals before version 2 have only Read.
bool olderPortal(const GError* error) {
  return g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD);
}

}  // namespace

GtkAppearance currentAppearance(GtkSettings* settings) {
  GtkAppearance now;
  const char* env = g_getenv("GTK_THEME");
  now.themeEnv = env ? env : "";
  if (!settings) return now;
  gboolean preferDark = FALSE;
  gchar* name = nullptr;
  g_object_get(settings, kPreferDark, &preferDark, kThemeName, &name, nullptr);
  now.preferDark = preferDark != FALSE;
  now.themeName = name ? name : "";
  g_free(name);
  return now;
}

DesktopAppearance::DesktopAppearance() : cancel_(GObjectPtr<GCancellable>::adopt(g_cancellable_new())) {
  // The application is on the session bus already: this is its connection.
  GErrorPtr error;
  bus_ = GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
  // No session bus: there is no portal either, and the GTK theme decides.
  if (!bus_) return;
  readAtStart();
  watchPortal();
}

DesktopAppearance::~DesktopAppearance() {
  // Pending calls end cancelled, and their callbacks then touch nothing of this object.
  g_cancellable_cancel(cancel_.get());
  if (watch_) g_bus_unwatch_name(watch_);
  if (subscription_) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
}

void DesktopAppearance::readAtStart() {
  // Once, waiting, before the window exists: its first paint, and the page's first look at
  // prefers-color-scheme, are then in the desktop's style already. A portal that is slow to start is
  // followed once it is up (watchPortal).
  for (const char* method : {"ReadOne", "Read"}) {
    GErrorPtr error;
    GVariant* reply =
        g_dbus_connection_call_sync(bus_.get(), kPortalName, kPortalPath, kSettingsInterface, method,
                                    g_variant_new("(ss)", kNamespace, kKey), G_VARIANT_TYPE("(v)"),
                                    G_DBUS_CALL_FLAGS_NONE, kStartReadTimeoutMs, nullptr, error.out());
    if (reply) {
      applyReply(reply);
      return;
    }
    if (!olderPortal(error.get())) return;
  }
}

void DesktopAppearance::watchPortal() {
  GDBusConnection* bus = bus_.get();
  subscription_ = g_dbus_connection_signal_subscribe(
      bus, kPortalName, kSettingsInterface, "SettingChanged", kPortalPath, kNamespace,
      G_DBUS_SIGNAL_FLAGS_NONE,
      +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
          gpointer self) {
        base::guarded("SettingChanged",
                      [&] { static_cast<DesktopAppearance*>(self)->onSettingChanged(parameters); });
      },
      this, nullptr);
  // Read again whenever a portal takes the name (it may have started late, or restarted with other
  // settings); while none has it the GTK theme decides.
  watch_ = g_bus_watch_name_on_connection(
      bus, kPortalName, G_BUS_NAME_WATCHER_FLAGS_NONE,
      +[](GDBusConnection*, const gchar*, const gchar*, gpointer self) {
        base::guarded("the desktop portal", [&] { static_cast<DesktopAppearance*>(self)->read(true); });
      },
      +[](GDBusConnection*, const gchar*, gpointer self) {
        base::guarded("the desktop portal",
                      [&] { static_cast<DesktopAppearance*>(self)->apply(ColorScheme::NoPreference); });
      },
      this, nullptr);
}

void DesktopAppearance::read(bool readOne) {
  struct Call {
    DesktopAppearance* self;
    bool readOne;
  };
  g_dbus_connection_call(
      bus_.get(), kPortalName, kPortalPath, kSettingsInterface, readOne ? "ReadOne" : "Read",
      g_variant_new("(ss)", kNamespace, kKey), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
      kReadTimeoutMs, cancel_.get(),
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Call> call(static_cast<Call*>(data));
        GErrorPtr error;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.out());
        // Cancelled: the object is gone.
        if (!reply && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
        base::guarded("the portal's colour scheme",
                      [&] { call->self->onRead(reply, error.get(), call->readOne); });
      },
      new Call{this, readOne});
}

void DesktopAppearance::onRead(GVariant* reply, const GError* error, bool readOne) {
  if (reply) {
    applyReply(reply);
    return;
  }
  if (readOne && olderPortal(error)) {
    read(false);
    return;
  }
  // No such setting on this desktop, or no answer: the GTK theme decides.
  apply(ColorScheme::NoPreference);
}

void DesktopAppearance::applyReply(GVariant* reply) {
  GVariant* value = g_variant_get_child_value(reply, 0);
  apply(schemeOf(value));
  g_variant_unref(value);
  g_variant_unref(reply);
}

void DesktopAppearance::onSettingChanged(GVariant* parameters) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
  const gchar* ns = nullptr;
  const gchar* key = nullptr;
  GVariant* value = nullptr;
  g_variant_get(parameters, "(&s&sv)", &ns, &key, &value);
  if (std::strcmp(ns, kNamespace) == 0 && std::strcmp(key, kKey) == 0) apply(schemeOf(value));
  g_variant_unref(value);
}

void DesktopAppearance::apply(ColorScheme scheme) {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return;
  // GTK's values are the desktop's wherever this program has set none of its own.
  GtkAppearance desktop = currentAppearance(settings);
  if (applied_.preferDark) desktop.preferDark = desktop_.preferDark;
  if (applied_.themeName) desktop.themeName = desktop_.themeName;
  const AppearanceOverride wanted = overrideFor(scheme, desktop);
  desktop_ = desktop;
  // One property at a time, each set or given back to the desktop; the window reports a change of its
  // theme once the settings read differently.
  if (wanted.preferDark) {
    g_object_set(settings, kPreferDark, gboolean{*wanted.preferDark}, nullptr);
  } else if (applied_.preferDark) {
    gtk_settings_reset_property(settings, kPreferDark);
  }
  if (wanted.themeName) {
    g_object_set(settings, kThemeName, wanted.themeName->c_str(), nullptr);
  } else if (applied_.themeName) {
    gtk_settings_reset_property(settings, kThemeName);
  }
  applied_ = wanted;
}

}  // namespace halvex::host::gtk
