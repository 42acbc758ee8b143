#include "services/dialog/gtk/message_dialog.h"

#include <gtk/gtk.h>

#include <string>

#include "services/dialog/gtk/attach_window.h"

namespace halvex::dialog::gtk {

namespace {

// The dialog's answer path, owned by the dialog: answered once from "response", or with nothing when the
// dialog goes away without one.
struct PendingMessage {
  std::function<void(std::optional<std::size_t>)> done;
  std::size_t buttons = 0;
  std::size_t cancelling = 0;

  void answer(std::optional<std::size_t> pressed) {
    if (!done) return;
    auto callback = std::move(done);
    done = nullptr;
    try {
      callback(pressed);
    } catch (...) {
      // Nothing may unwind into GTK; the callback only hands the answer to another thread.
    }
  }
  ~PendingMessage() { answer(std::nullopt); }
};

GtkMessageType messageType(MessageKind kind) {
  switch (kind) {
    case MessageKind::Info:
      return GTK_MESSAGE_INFO;
    case MessageKind::Warning:
      return GTK_MESSAGE_WARNING;
    case MessageKind::Error:
      return GTK_MESSAGE_ERROR;
  }
  return GTK_MESSAGE_INFO;
}

// Button labels are read for mnemonics; a doubled underscore shows the label's own underscore.
std::string withoutMnemonics(const std::string& label) {
  std::string out;
  for (char c : label) {
    out += c;
    if (c == '_') out += '_';
  }
  return out;
}

PendingMessage* pendingOf(GtkDialog* dialog) {
  return static_cast<PendingMessage*>(g_object_get_data(G_OBJECT(dialog), "halvex-pending"));
}

void onResponse(GtkDialog* dialog, int response, gpointer) {
  PendingMessage* pending = pendingOf(dialog);
  std::optional<std::size_t> pressed;
  if (response >= 0 && static_cast<std::size_t>(response) < pending->buttons) {
    pressed = static_cast<std::size_t>(response);
  } else if (response == GTK_RESPONSE_DELETE_EVENT) {
    // Escape and the window's close button.
    pressed = pending->cancelling;
  }
  pending->answer(pressed);
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// Return presses the first button wherever the focus is, as on macOS; Space still presses the focused one.
gboolean onKeyPress(GtkWidget* dialog, GdkEventKey* event, gpointer) {
  const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  if (modifiers != 0) return FALSE;
  if (event->keyval != GDK_KEY_Return && event->keyval != GDK_KEY_KP_Enter &&
      event->keyval != GDK_KEY_ISO_Enter)
    return FALSE;
  gtk_dialog_response(GTK_DIALOG(dialog), 0);
  return TRUE;
}

}  // namespace

void showMessageDialog(const MessagePresentation& message,
                       std::function<void(std::optional<std::size_t> pressed)> done) {
  auto* pending = new PendingMessage{std::move(done), message.labels.size(), message.cancelling};
  GtkWindow* parent = attachWindow(message.parent);
  GtkWidget* dialog = gtk_message_dialog_new(
      parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      messageType(message.kind), GTK_BUTTONS_NONE, "%s", message.title.c_str());
  g_object_set_data_full(G_OBJECT(dialog), "halvex-pending", pending,
                         [](gpointer data) { delete static_cast<PendingMessage*>(data); });
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", message.message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), message.title.c_str());
  for (std::size_t i = 0; i < message.labels.size(); ++i) {
    gtk_dialog_add_button(GTK_DIALOG(dialog), withoutMnemonics(message.labels[i]).c_str(),
                          static_cast<int>(i));
  }
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), 0);
  g_signal_connect(dialog, "response", G_CALLBACK(onResponse), nullptr);
  g_signal_connect(dialog, "key-press-event", G_CALLBACK(onKeyPress), nullptr);
  gtk_widget_show_all(dialog);
}

}  // namespace halvex::dialog::gtk
