// Native drag and drop over the web view: drags are reported to the application and never reach the page.
//
// The handlers are connected with g_signal_connect (not _after) so they run before WebKit's own; the two
// void signals are stopped by name so WebKit never starts an HTML drag.
#include <algorithm>
#include <string>
#include <vector>

#include "base/c_boundary.h"
#include "host/gtk/main_window.h"

namespace halvex::host::gtk {

namespace {

std::vector<std::string> droppedPaths(GtkSelectionData* data) {
  std::vector<std::string> paths;
  if (!data) return paths;
  gchar** uris = gtk_selection_data_get_uris(data);
  for (gchar** uri = uris; uri && *uri; ++uri) {
    if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
      paths.emplace_back(path);
      g_free(path);
    }
  }
  g_strfreev(uris);
  return paths;
}

std::uint32_t clampCoordinate(int value) {
  return static_cast<std::uint32_t>(std::max(value, 0));
}

}  // namespace

void GtkMainWindow::connectDragAndDrop() {
  g_signal_connect(view_, "drag-motion",
                   G_CALLBACK(+[](GtkWidget*, GdkDragContext* context, int x, int y, guint time,
                                  gpointer self) -> gboolean {
                     return base::guarded("drag-motion", gboolean{FALSE}, [&] {
                       return gboolean{static_cast<GtkMainWindow*>(self)->onDragMotion(context, x, y, time)};
                     });
                   }),
                   this);
  g_signal_connect(view_, "drag-drop",
                   G_CALLBACK(+[](GtkWidget*, GdkDragContext* context, int x, int y, guint time,
                                  gpointer self) -> gboolean {
                     return base::guarded("drag-drop", gboolean{FALSE}, [&] {
                       return gboolean{static_cast<GtkMainWindow*>(self)->onDragDrop(context, x, y, time)};
                     });
                   }),
                   this);
  g_signal_connect(view_, "drag-data-received",
                   G_CALLBACK(+[](GtkWidget* widget, GdkDragContext* context, int x, int y,
                                  GtkSelectionData* data, guint, guint time, gpointer self) {
                     g_signal_stop_emission_by_name(widget, "drag-data-received");
                     base::guarded("drag-data-received", [&] {
                       static_cast<GtkMainWindow*>(self)->onDragDataReceived(context, x, y, data, time);
                     });
                   }),
                   this);
  g_signal_connect(view_, "drag-leave",
                   G_CALLBACK(+[](GtkWidget* widget, GdkDragContext*, guint, gpointer self) {
                     g_signal_stop_emission_by_name(widget, "drag-leave");
                     base::guarded("drag-leave", [&] { static_cast<GtkMainWindow*>(self)->onDragLeave(); });
                   }),
                   this);
}

bool GtkMainWindow::onDragMotion(GdkDragContext* context, int x, int y, guint time) {
  dragX_ = x;
  dragY_ = y;
  if (leaveSource_) {
    // A leave immediately followed by motion was the pointer crossing a child edge, not a real leave.
    g_source_remove(leaveSource_);
    leaveSource_ = 0;
  }
  if (!dragInside_) {
    dragInside_ = true;
    requestDragData(context, time);  // the enter is reported once the paths are known
  } else {
    reportDrag(DragDropEvent::Kind::Over, {});
  }
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  return true;
}

bool GtkMainWindow::onDragDrop(GdkDragContext* context, int x, int y, guint time) {
  dragX_ = x;
  dragY_ = y;
  dropping_ = true;
  requestDragData(context, time);
  return true;
}

void GtkMainWindow::requestDragData(GdkDragContext* context, guint time) {
  GdkAtom uriList = gdk_atom_intern_static_string("text/uri-list");
  bool offered = false;
  for (GList* t = gdk_drag_context_list_targets(context); t; t = t->next)
    offered = offered || GDK_POINTER_TO_ATOM(t->data) == uriList;
  if (offered) {
    gtk_drag_get_data(GTK_WIDGET(view_), context, uriList, time);
    return;
  }
  // Nothing file-like is dragged: report it without paths.
  onDragDataReceived(context, dragX_, dragY_, nullptr, time);
}

void GtkMainWindow::onDragDataReceived(GdkDragContext* context, int x, int y, GtkSelectionData* data,
                                       guint time) {
  dragX_ = x;
  dragY_ = y;
  if (dropping_) {
    reportDrag(DragDropEvent::Kind::Drop, droppedPaths(data));
    gtk_drag_finish(context, TRUE, FALSE, time);
    dropping_ = false;
    dragInside_ = false;
  } else {
    reportDrag(DragDropEvent::Kind::Enter, droppedPaths(data));
  }
}

void GtkMainWindow::onDragLeave() {
  // GTK sends a leave right before every drop; the drop handler runs in the same dispatch, so the leave is
  // decided once the loop is idle again.
  if (leaveSource_) return;
  leaveSource_ = g_idle_add(
      [](gpointer self) -> gboolean {
        auto* window = static_cast<GtkMainWindow*>(self);
        window->leaveSource_ = 0;
        if (!window->dropping_ && window->dragInside_) {
          window->dragInside_ = false;
          base::guarded("the drag's leave", [&] { window->reportDrag(DragDropEvent::Kind::Leave, {}); });
        }
        return G_SOURCE_REMOVE;
      },
      this);
}

void GtkMainWindow::reportDrag(DragDropEvent::Kind kind, std::vector<std::string> paths) const {
  if (!params_.hooks.dragDrop) return;
  DragDropEvent event{kind, std::move(paths), clampCoordinate(dragX_), clampCoordinate(dragY_)};
  params_.hooks.dragDrop(event);
}

}  // namespace halvex::host::gtk
