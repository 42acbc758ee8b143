// The web context's sandbox, and the few paths its content processes need beyond those WebKit binds itself.
#include <glib.h>

#include "host/gtk/main_window.h"

namespace halvex::host::gtk {

void GtkMainWindow::confineWebProcesses(bool sandboxed) {
  // The page's content process runs under bubblewrap: namespaces of its own, a seccomp filter, and of the
  // file system only what WebKit binds (system libraries and data, fonts, the display's socket, its own
  // runtime and cache folders), not the home. Must be decided before the first web process starts.
  webkit_web_context_set_sandbox_enabled(context_.get(), sandboxed);
  if (!sandboxed) return;

  // The Wayland display. WebKit binds $XDG_RUNTIME_DIR/$WAYLAND_DISPLAY, which misses a display named by an
  // absolute path (libwayland accepts one, and compositors started for one session hand it out). Without the
  // socket the content process cannot open the display and ends at once, and WebKit aborts the whole
  // application over it. Read-only is enough: a read-only mount does not stop a connect to a socket.
  const char* display = g_getenv("WAYLAND_DISPLAY");
  if (display != nullptr && g_path_is_absolute(display) && g_file_test(display, G_FILE_TEST_EXISTS))
    webkit_web_context_add_path_to_sandbox(context_.get(), display, TRUE);
}

}  // namespace halvex::host::gtk
