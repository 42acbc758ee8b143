/* A window that files can be dragged from, as from a file manager: the tests run without a desktop, and a
 * drop needs a real drag source on the display. It shows one button at the position given; a drag that
 * starts on it offers the given files as "text/uri-list" and the program ends when the drag is over. */
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>

static gchar** uris;

static void on_drag_data_get(GtkWidget* widget, GdkDragContext* context, GtkSelectionData* data, guint info,
                             guint time, gpointer user) {
  (void)widget, (void)context, (void)info, (void)time, (void)user;
  gtk_selection_data_set_uris(data, uris);
}

static void on_drag_end(GtkWidget* widget, GdkDragContext* context, gpointer user) {
  (void)widget, (void)context, (void)user;
  gtk_main_quit();
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc < 4) {
    fprintf(stderr, "usage: %s X Y FILE...\n", argv[0]);
    return 2;
  }
  uris = g_new0(gchar*, (gsize)argc - 2);
  for (int i = 3; i < argc; ++i) uris[i - 3] = g_filename_to_uri(argv[i], NULL, NULL);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Drag source");
  gtk_window_set_default_size(GTK_WINDOW(window), 200, 200);
  gtk_window_move(GTK_WINDOW(window), atoi(argv[1]), atoi(argv[2]));
  GtkWidget* button = gtk_button_new_with_label("file");
  gtk_container_add(GTK_CONTAINER(window), button);
  GtkTargetEntry target = {"text/uri-list", 0, 0};
  gtk_drag_source_set(button, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
  g_signal_connect(button, "drag-data-get", G_CALLBACK(on_drag_data_get), NULL);
  g_signal_connect(button, "drag-end", G_CALLBACK(on_drag_end), NULL);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show_all(window);
  gtk_main();
  g_strfreev(uris);
  return 0;
}
