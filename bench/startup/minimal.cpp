// The baseline of the start-up benchmark: the least a GTK + WebKitGTK program does to show one page.
//
//   startup_minimal [--engine-features] URL [CERT.pem HOST]
//
// One window of the application's size with one web view that loads URL; with a certificate it is trusted for
// HOST, as the application trusts its build's certificate. Closing the window ends the program.
// --engine-features switches on what the application asks of the engine itself, so that the two differ only
// in the application's own work: the web sandbox, and spell checking in English once the page has loaded.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>

namespace {

void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  WebKitWebContext* context = webkit_web_view_get_context(view);
  if (webkit_web_context_get_spell_checking_enabled(context)) return;
  const gchar* const languages[] = {"en_US", nullptr};
  webkit_web_context_set_spell_checking_languages(context, languages);
  webkit_web_context_set_spell_checking_enabled(context, TRUE);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  const bool engineFeatures = argc > 1 && std::strcmp(argv[1], "--engine-features") == 0;
  if (engineFeatures) {
    --argc;
    ++argv;
  }
  if (argc != 2 && argc != 4) {
    g_printerr("usage: startup_minimal [--engine-features] URL [CERT.pem HOST]\n");
    return 2;
  }
  WebKitWebContext* context = webkit_web_context_get_default();
  if (engineFeatures) webkit_web_context_set_sandbox_enabled(context, TRUE);
  if (argc == 4) {
    GError* error = nullptr;
    GTlsCertificate* cert = g_tls_certificate_new_from_file(argv[2], &error);
    if (!cert) {
      g_printerr("%s\n", error->message);
      return 1;
    }
    webkit_web_context_allow_tls_certificate_for_host(context, cert, argv[3]);
    g_object_unref(cert);
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Minimal");
  gtk_window_set_default_size(GTK_WINDOW(window), 1360, 860);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  if (engineFeatures) g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
