// The window label kept on each top-level GtkWindow of the host, so that other GTK bindings (the dialogs,
// which attach to the window a page call came from) can find a window by its label. It sits below both the
// host's binding, which sets it, and the services' bindings, which read it.
#pragma once

#include <gtk/gtk.h>

#include <string>

namespace halvex::gtk_shared {

inline constexpr const char* kWindowLabelKey = "halvex-window-label";

inline void setWindowLabel(GtkWindow* window, const std::string& label) {
  g_object_set_data_full(G_OBJECT(window), kWindowLabelKey, g_strdup(label.c_str()), g_free);
}

// The label given with setWindowLabel, or "" for a window the host did not make.
inline std::string windowLabel(GtkWindow* window) {
  const auto* label = static_cast<const char*>(g_object_get_data(G_OBJECT(window), kWindowLabelKey));
  return label ? label : "";
}

}  // namespace halvex::gtk_shared
