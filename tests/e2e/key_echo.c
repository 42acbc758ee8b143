/* A bare GTK window that writes every key event it receives to standard error, one line each ("press a",
 * "press q ctrl", "release Escape"), and "accelerator ctrl+q" when its one shortcut, Ctrl+Q, fires. It checks
 * the harness's key input on its own, without WebKit or the app's key handling in between: whatever this
 * window misses, the tool typing the keys lost. */
#include <gtk/gtk.h>
#include <stdio.h>

static gboolean on_key(GtkWidget* widget, GdkEventKey* event, gpointer user) {
  (void)widget, (void)user;
  const gchar* name = gdk_keyval_name(event->keyval);
  const gboolean press = event->type == GDK_KEY_PRESS;
  /* Whether Ctrl was down when a key was pressed; a modifier key's own state differs between X11 and Wayland
   * (and wtype's keymaps do not mark modifier keys as modifiers). */
  const gboolean modifier_key = event->keyval >= GDK_KEY_Shift_L && event->keyval <= GDK_KEY_Hyper_R;
  const gboolean ctrl = press && !modifier_key && (event->state & GDK_CONTROL_MASK);
  fprintf(stderr, "%s %s%s\n", press ? "press" : "release", name ? name : "?", ctrl ? " ctrl" : "");
  fflush(stderr);
  return FALSE; /* the window's own handler then tries the shortcut */
}

static gboolean on_accelerator(GtkAccelGroup* group, GObject* object, guint keyval, GdkModifierType modifiers,
                               gpointer user) {
  (void)group, (void)object, (void)keyval, (void)modifiers, (void)user;
  fprintf(stderr, "accelerator ctrl+q\n");
  fflush(stderr);
  return TRUE;
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Key echo");
  gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
  GtkAccelGroup* accelerators = gtk_accel_group_new();
  gtk_accel_group_connect(accelerators, GDK_KEY_q, GDK_CONTROL_MASK, 0,
                          g_cclosure_new(G_CALLBACK(on_accelerator), NULL, NULL));
  gtk_window_add_accel_group(GTK_WINDOW(window), accelerators);
  g_signal_connect(window, "key-press-event", G_CALLBACK(on_key), NULL);
  g_signal_connect(window, "key-release-event", G_CALLBACK(on_key), NULL);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
