// The desktop's token for an activation the user asked for elsewhere (a click on a notification), handed to
// GDK so that the next gtk_window_present() passes it on to the window manager.
#pragma once

#include <gtk/gtk.h>

#include <string>

namespace halvex::host::gtk {

// X11: the token is a startup id; its "_TIME<t>" part becomes the time of the raise request, so the window
// manager's focus-stealing prevention sees the user's click rather than this process's last input.
// Wayland: the token is an xdg-activation token, which the present request carries.
void useStartupToken(GdkDisplay* display, const std::string& token);

}  // namespace halvex::host::gtk
