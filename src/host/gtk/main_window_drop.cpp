// Native drag and drop over the web view: drags are reported to the application and never reach the page.
// The states live in host::DragTracker; this file turns the toolkit's signals into its calls and carries
// out its steps.
//
// The handlers are connected with g_signal_connect (not _after) so they run before WebKit's own; the two
// void signals are stopped by name so WebKit never starts an HTML drag.
#include <string>
#include <utility>
#include <vector>

#include "base/c_boundary.h"
#include "host/gtk/main_window.h"

namespace halvex::host::gtk {

namespace {

// Keeps only the entries that name local files. For any other URI g_filename_from_uri returns null
// and the entry is skipped, so the result can be shorter than the dropped list, or empty.
std::vector<std::string> droppedPaths(GtkSelectionData* data) {
  std::vector<std::string> paths;
  if (!data) return paths;
  gchar** uris = gtk_selection_data_get_uris(data);
  // The array is null when the selection holds no URIs; the loop test covers that, and g_strfreev
  // accepts null.
  for (gchar** uri = uris; uri && *uri; ++uri) {
    if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
      paths.emplace_back(path);
      g_free(path);
    }
  }
  g_strfreev(uris);
  return paths;
}

}  // namespace

void GtkMainWindow::connectDragAndDrop() {
  g_signal_connect(view_, "drag-motion",
                   G_CALLBACK(+[](GtkWidget*, GdkDragContext* context, int x, int y, guint time,
                                  gpointer self) -> gboolean {
                     return base::guarded("drag-motion", gboolean{FALSE}, [&] {
                       auto* window = static_cast<GtkMainWindow*>(self);
                       window->takeDragStep(window->drag_.motion(x, y), context, time);
                       // Accepts the drag as a copy at the current position; the source waits for
                       // such an answer to each motion.
                       gdk_drag_status(context, GDK_ACTION_COPY, time);
                       return gboolean{TRUE};
                     });
                   }),
                   this);
  g_signal_connect(view_, "drag-drop",
                   G_CALLBACK(+[](GtkWidget*, GdkDragContext* context, int x, int y, guint time,
                                  gpointer self) -> gboolean {
                     return base::guarded("drag-drop", gboolean{FALSE}, [&] {
                       auto* window = static_cast<GtkMainWindow*>(self);
                       window->takeDragStep(window->drag_.drop(x, y), context, time);
                       // TRUE claims the drop, which obliges this side to call gtk_drag_finish
                       // later; takeDragStep does so on a step with finishDrop.
                       return gboolean{TRUE};
                     });
                   }),
                   this);
  g_signal_connect(view_, "drag-data-received",
                   G_CALLBACK(+[](GtkWidget* widget, GdkDragContext* context, int x, int y,
                                  GtkSelectionData* data, guint, guint time, gpointer self) {
                     // Stopped outside the guarded block, so WebKit's handler stays out whatever
                     // happens inside it.
                     g_signal_stop_emission_by_name(widget, "drag-data-received");
                     base::guarded("drag-data-received", [&] {
                       auto* window = static_cast<GtkMainWindow*>(self);
                       window->takeDragStep(window->drag_.dataReceived(x, y, droppedPaths(data)), context,
                                            time);
                     });
                   }),
                   this);
  g_signal_connect(view_, "drag-leave",
                   G_CALLBACK(+[](GtkWidget* widget, GdkDragContext*, guint, gpointer self) {
                     g_signal_stop_emission_by_name(widget, "drag-leave");
                     base::guarded("drag-leave", [&] {
                       auto* window = static_cast<GtkMainWindow*>(self);
                       window->takeDragStep(window->drag_.leave(), nullptr, 0);
                     });
                   }),
                   this);
}

// Carries out one step in a fixed order. Cancelling precedes scheduling, so a step asking for both
// replaces the pending check with a new one. leaveSource_ is nonzero exactly while a check is
// pending, which keeps it to one at a time.
void GtkMainWindow::takeDragStep(DragTracker::Step step, GdkDragContext* context, guint time) {
  if (step.cancelLeaveCheck && leaveSource_) {
    g_source_remove(leaveSource_);
    leaveSource_ = 0;
  }
  if (step.scheduleLeaveCheck && !leaveSource_) {
    // GTK also emits "drag-leave" just before "drag-drop", so a leave alone does not prove that
    // the drag is gone. Waiting for the idle callback gives a drop the chance to arrive first.
    leaveSource_ = g_idle_add(
        [](gpointer self) -> gboolean {
          auto* window = static_cast<GtkMainWindow*>(self);
          // Cleared before the step runs, because returning G_SOURCE_REMOVE already ends this
          // source; a stale id would block the next check or be removed twice.
          window->leaveSource_ = 0;
          base::guarded("the drag's leave check",
                        [&] { window->takeDragStep(window->drag_.leaveCheck(), nullptr, 0); });
          return G_SOURCE_REMOVE;
        },
        this);
  }
  if (step.report && params_.hooks.dragDrop) params_.hooks.dragDrop(*step.report);
  // TRUE reports success, and FALSE tells the source not to delete its data, as befits a copy.
  if (step.finishDrop && context) gtk_drag_finish(context, TRUE, FALSE, time);
  if (step.requestData && context) requestDragData(context, time);
}

// Only asks for the data: the answer arrives through the "drag-data-received" handler.
void GtkMainWindow::requestDragData(GdkDragContext* context, guint time) {
  GdkAtom uriList = gdk_atom_intern_static_string("text/uri-list");
  bool offered = false;
  // Atoms are interned, so comparing them is enough to compare the names.
  for (GList* t = gdk_drag_context_list_targets(context); t; t = t->next)
    offered = offered || GDK_POINTER_TO_ATOM(t->data) == uriList;
  if (offered) {
    gtk_drag_get_data(GTK_WIDGET(view_), context, uriList, time);
    return;
  }
  // No data will follow when the source offers no URI list, so the tracker is told at once and its
  // step is carried out with the same context.
  takeDragStep(drag_.noData(), context, time);
}

}  // namespace halvex::host::gtk
