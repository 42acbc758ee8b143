/*
 * Lists the application's windows twice in one order, as pointers and as label with active flag,
 * so the index attachTarget picks from the second list finds its pointer in the first.
 */
#include "services/dialog/gtk/attach_window.h"

#include <cstdio>
#include <vector>

#include "gtk_shared/window_label.h"
#include "services/dialog/presenter.h"

namespace halvex::dialog::gtk {

GtkWindow* attachWindow(const std::optional<std::string>& parent) {
  std::vector<GtkWindow*> gtkWindows;
  std::vector<OpenWindow> windows;
  // Without a default GtkApplication both lists stay empty.
  if (GApplication* app = g_application_get_default(); app && GTK_IS_APPLICATION(app)) {
    GtkWindow* active = gtk_application_get_active_window(GTK_APPLICATION(app));
    for (GList* item = gtk_application_get_windows(GTK_APPLICATION(app)); item; item = item->next) {
      auto* window = GTK_WINDOW(item->data);
      gtkWindows.push_back(window);
      windows.push_back({gtk_shared::windowLabel(window), window == active});
    }
  }
  if (auto target = attachTarget(parent, windows)) return gtkWindows[*target];
  std::fprintf(stderr, "%s\n", kNoWindowNotice);
  return nullptr;
}

}  // namespace halvex::dialog::gtk
