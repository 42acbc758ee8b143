// The desktop's dark or light style on GTK 3. GNOME 42+ and KDE publish it through the desktop portal's
// Settings interface, which GTK 3 does not read; this reads it at start, follows its changes, and applies
// it to GTK's own settings, from which the window's widgets, its dialogs and WebKit's prefers-color-scheme
// all take their style. The window's theme is then read back from those settings (currentAppearance), so
// the window and the page always say the same.
//
// Main thread only. Made once the GTK settings exist (after GTK's start-up) and kept for the life of the
// application.
#pragma once

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <string>

#include "gtk_shared/glib_owners.h"
#include "host/appearance.h"

namespace halvex::host::gtk {

// What GTK's settings say now, overrides included, with GTK_THEME from the environment.
GtkAppearance currentAppearance(GtkSettings* settings);

class DesktopAppearance {
 public:
  DesktopAppearance();
  ~DesktopAppearance();
  DesktopAppearance(const DesktopAppearance&) = delete;
  DesktopAppearance& operator=(const DesktopAppearance&) = delete;

 private:
  void readAtStart();
  void watchPortal();
  void read(bool readOne);
  // `reply` is taken over; without one, `error` says why.
  void onRead(GVariant* reply, const GError* error, bool readOne);
  void applyReply(GVariant* reply);  // takes `reply` over
  void onSettingChanged(GVariant* parameters);
  // Sets or removes this program's values over the desktop's GTK settings for `scheme`.
  void apply(ColorScheme scheme);

  gtk_shared::GObjectPtr<GCancellable> cancel_;
  gtk_shared::GObjectPtr<GDBusConnection> bus_;
  unsigned watch_ = 0;
  unsigned subscription_ = 0;
  // The desktop's own values of the settings this program overrides, kept while it does.
  AppearanceOverride applied_;
  GtkAppearance desktop_;
};

}  // namespace halvex::host::gtk
