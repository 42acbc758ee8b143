/*
 * Passes the token to the backend that the display belongs to at run time. The GTK headers come
 * first because they define the GDK_WINDOWING macros tested here.
 */
#include "host/gtk/startup_token.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

namespace halvex::host::gtk {

void useStartupToken(GdkDisplay* display, const std::string& token) {
#ifdef GDK_WINDOWING_X11
  if (GDK_IS_X11_DISPLAY(display)) gdk_x11_display_set_startup_notification_id(display, token.c_str());
#endif
#ifdef GDK_WINDOWING_WAYLAND
  if (GDK_IS_WAYLAND_DISPLAY(display))
    gdk_wayland_display_set_startup_notification_id(display, token.c_str());
#endif
}

}  // namespace halvex::host::gtk
