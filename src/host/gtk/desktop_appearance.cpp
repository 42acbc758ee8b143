#include "host/gtk/desktop_appearance.h"

#include <cstring>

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
// A portal that does not answer in this time is taken as absent: the GTK theme decides meanwhile.
constexpr int kReadTimeoutMs = 5000;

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
  g_bus_get(G_BUS_TYPE_SESSION, cancel_.get(), &DesktopAppearance::onBus, this);
}

DesktopAppearance::~DesktopAppearance() {
  // Pending calls end cancelled, and their callbacks then touch nothing of this object.
  g_cancellable_cancel(cancel_.get());
  if (watch_) g_bus_unwatch_name(watch_);
  if (subscription_) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
}

void DesktopAppearance::onBus(GObject*, GAsyncResult* result, gpointer self) {
  GErrorPtr error;
  GDBusConnection* bus = g_bus_get_finish(result, error.out());
  // Cancelled: the object is gone. No session bus: there is no portal either.
  if (!bus) return;
  base::guarded("the session bus", [&] { static_cast<DesktopAppearance*>(self)->watchPortal(bus); });
  g_object_unref(bus);
}

void DesktopAppearance::watchPortal(GDBusConnection* bus) {
  bus_ = GObjectPtr<GDBusConnection>::retain(bus);
  subscription_ = g_dbus_connection_signal_subscribe(
      bus, kPortalName, kSettingsInterface, "SettingChanged", kPortalPath, kNamespace,
      G_DBUS_SIGNAL_FLAGS_NONE,
      +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
          gpointer self) {
        base::guarded("SettingChanged", [&] { static_cast<DesktopAppearance*>(self)->onSettingChanged(parameters); });
      },
      this, nullptr);
  // The portal is started on demand, as its clients start it; when it goes away (a restart, a session
  // without one) the GTK theme decides again until it is back.
  watch_ = g_bus_watch_name_on_connection(
      bus, kPortalName, G_BUS_NAME_WATCHER_FLAGS_AUTO_START,
      +[](GDBusConnection*, const gchar*, const gchar*, gpointer self) {
        base::guarded("the desktop portal", [&] { static_cast<DesktopAppearance*>(self)->read(true); });
      },
      +[](GDBusConnection*, const gchar*, gpointer self) {
        base::guarded("the desktop portal", [&] {
          static_cast<DesktopAppearance*>(self)->apply(ColorScheme::NoPreference);
        });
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
      +[](GObject*, GAsyncResult* result, gpointer data) {
        auto* call = static_cast<Call*>(data);
        base::guarded("the portal's colour scheme", [&] { call->self->onRead(result, call->readOne); });
        delete call;
      },
      new Call{this, readOne});
}

void DesktopAppearance::onRead(GAsyncResult* result, bool readOne) {
  GErrorPtr error;
  GVariant* reply = g_dbus_connection_call_finish(bus_.get(), result, error.out());
  if (!reply) {
    if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
    // Portals before version 2 have only Read.
    if (readOne && g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD)) {
      read(false);
      return;
    }
    // No such setting on this desktop, or no answer: the GTK theme decides.
    apply(ColorScheme::NoPreference);
    return;
  }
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
