// Finding the GtkWindow a dialog belongs to.
#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>

namespace halvex::dialog::gtk {

// Main thread. The application's window labelled `parent`, else its active window, else its first one.
// Null when the application has no window: a notice then goes to standard error, and the caller shows the
// dialog application-modal.
GtkWindow* attachWindow(const std::optional<std::string>& parent);

}  // namespace halvex::dialog::gtk
