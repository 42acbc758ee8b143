// Input the host handles before the page sees it: the extra mouse buttons, file inputs and the answers to
// permission requests (the camera and microphone prompt among them).
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/c_boundary.h"
#include "host/gtk/main_window.h"
#include "host/media_permission.h"
#include "host/mouse_buttons.h"
#include "host/permission_requests.h"

namespace halvex::host::gtk {

// Presses and releases share one callback, and onExtraButton tells them apart by the event's type.
// Its result goes back to GTK: TRUE ends the event there, FALSE lets it travel on to the web view.
void GtkMainWindow::connectInput() {
  // The plus turns the lambda, which captures nothing, into the plain function pointer that
  // G_CALLBACK can cast.
  auto extraButton = +[](GtkWidget*, GdkEventButton* event, gpointer self) -> gboolean {
    return base::guarded("the extra buttons' handler", gboolean{FALSE},
                         [&] { return gboolean{static_cast<GtkMainWindow*>(self)->onExtraButton(event)}; });
  };
  // Connected before WebKit's own handlers, so the page never sees these buttons as button 0.
  g_signal_connect(view_, "button-press-event", G_CALLBACK(extraButton), this);
  g_signal_connect(view_, "button-release-event", G_CALLBACK(extraButton), this);
  if (params_.window.dragDropEnabled) connectDragAndDrop();
}

// Returns true when the event is kept from the page. The click counter is fed before the button is
// mapped, so it also sees presses of buttons that are then left to WebKit.
bool GtkMainWindow::onExtraButton(GdkEventButton* event) {
  // GTK adds a second event for double and triple clicks; the plain press already carried the click, and
  // was counted.
  int clicks = 1;
  if (event->type == GDK_BUTTON_PRESS) {
    // Starting values, in case the settings write nothing. The desktop's values are read again on
    // each press, so a changed setting counts from the next one.
    gint intervalMs = 400;
    gint distance = 5;
    g_object_get(gtk_widget_get_settings(GTK_WIDGET(view_)), "gtk-double-click-time", &intervalMs,
                 "gtk-double-click-distance", &distance, nullptr);
    // Clamped before the cast: -1 as an unsigned 32-bit number would be an interval of 4294967295
    // ms.
    const ClickLimits limits{.intervalMs = static_cast<std::uint32_t>(std::max(intervalMs, 0)),
                             .distance = static_cast<double>(distance)};
    clicks = clicks_.press(event->button, event->time, event->x, event->y, limits);
  } else if (event->type == GDK_BUTTON_RELEASE) {
    clicks = clicks_.release(event->button);
  }
  auto button = domButtonForPointerButton(event->button);
  if (!button) return false;
  // A double click arrives as press, release, press, double press, release. The double press of an
  // extra button ends here: swallowed, but without a script, so the page is told of two presses
  // and two releases.
  if (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE) return true;
  ExtraButtonEvent page;
  page.down = event->type == GDK_BUTTON_PRESS;
  page.button = *button;
  // GDK numbers the middle button 2 and the right one 3, hence the crossed masks. The state is the
  // one just before the event, so a press does not yet show its own button; domButtonsMask is
  // therefore given the button and its direction too.
  const HeldButtons held{.primary = (event->state & GDK_BUTTON1_MASK) != 0,
                         .secondary = (event->state & GDK_BUTTON3_MASK) != 0,
                         .middle = (event->state & GDK_BUTTON2_MASK) != 0};
  page.buttons = domButtonsMask(held, *button, page.down);
  page.detail = clicks;
  page.x = event->x;
  page.y = event->y;
  page.ctrlKey = (event->state & GDK_CONTROL_MASK) != 0;
  page.metaKey = (event->state & (GDK_META_MASK | GDK_SUPER_MASK)) != 0;
  page.shiftKey = (event->state & GDK_SHIFT_MASK) != 0;
  page.altKey = (event->state & GDK_MOD1_MASK) != 0;
  // The page hears of the button through this script, as the true below stops the event itself.
  runNow(extraButtonScript(page));
  return true;
}

// Returning true claims the request, which is then answered later. The creating reference to the
// chooser is kept until the response handler drops it.
bool GtkMainWindow::onRunFileChooser(WebKitFileChooserRequest* request) {
  // The native chooser goes through the desktop portal where there is one; the request is answered from
  // its response, so the page's input waits without blocking the loop.
  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new("Open File", window_, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser),
                                       webkit_file_chooser_request_get_select_multiple(request));
  if (GtkFileFilter* filter = webkit_file_chooser_request_get_mime_types_filter(request))
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  // The chooser holds a reference to the request, since the answer comes after this method has
  // returned. It is released together with the chooser.
  g_object_set_data_full(G_OBJECT(chooser), "request", g_object_ref(request), g_object_unref);
  g_signal_connect(chooser, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, int response, gpointer) {
                     auto* pending =
                         WEBKIT_FILE_CHOOSER_REQUEST(g_object_get_data(G_OBJECT(dialog), "request"));
                     // The list and its strings belong to this handler. Any response but accept
                     // leaves it null, which the freeing call below accepts.
                     GSList* files = response == GTK_RESPONSE_ACCEPT
                                         ? gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog))
                                         : nullptr;
                     // The page's input waits for an answer: one that cannot be given is a cancel.
                     const bool selected = base::guarded("the file chooser's response", false, [&] {
                       if (!files) return false;
                       std::vector<const char*> paths;
                       for (GSList* f = files; f; f = f->next)
                         paths.push_back(static_cast<const char*>(f->data));
                       // WebKit expects a null-terminated array: two files make three elements.
                       // The pointers are borrowed from the list, so it is freed only after the
                       // selection.
                       paths.push_back(nullptr);
                       webkit_file_chooser_request_select_files(pending, paths.data());
                       return true;
                     });
                     if (!selected) webkit_file_chooser_request_cancel(pending);
                     g_slist_free_full(files, g_free);
                     g_object_unref(dialog);
                   }),
                   nullptr);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  return true;
}

namespace {

// The request is an interface, so its kind shows only in the class of the object behind it. A
// class without a line here becomes Unknown and is still put to permissionAnswer.
PermissionKind kindOf(WebKitPermissionRequest* request) {
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return PermissionKind::CameraOrMicrophone;
  if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) return PermissionKind::DeviceList;
  if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return PermissionKind::Geolocation;
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return PermissionKind::Notifications;
  if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) return PermissionKind::ClipboardRead;
  if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request)) return PermissionKind::PointerLock;
  if (WEBKIT_IS_MEDIA_KEY_SYSTEM_PERMISSION_REQUEST(request)) return PermissionKind::MediaKeySystem;
  if (WEBKIT_IS_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request)) return PermissionKind::WebsiteDataAccess;
  return PermissionKind::Unknown;
}

}  // namespace

bool GtkMainWindow::onPermissionRequest(WebKitPermissionRequest* request) {
  switch (permissionAnswer(kindOf(request))) {
    case PermissionAnswer::Allow:
      webkit_permission_request_allow(request);
      return true;
    case PermissionAnswer::Deny:
      webkit_permission_request_deny(request);
      return true;
    case PermissionAnswer::AskUser:
      break;
  }
  // Camera and microphone, the one kind the user is asked for: the prompt names the committed page's origin,
  // and only the service's pages may ask.
  if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    // The cast below holds for user media requests alone, so any other kind that reaches this
    // point is denied.
    webkit_permission_request_deny(request);
    return true;
  }
  auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
  // One request can cover both devices, in which case both flags are set and a single answer
  // decides for both.
  const MediaDevices devices{.audio = webkit_user_media_permission_is_for_audio_device(media) != FALSE,
                             .video = webkit_user_media_permission_is_for_video_device(media) != FALSE};
  std::optional<std::string> prompt = mediaPermissionPrompt(committed_.url(), params_.url, devices);
  if (!prompt) {
    webkit_permission_request_deny(request);
    return true;
  }
  // The prompt goes in through "%s" because the text is a printf format: a percent sign in it
  // would otherwise be read as a conversion.
  GtkWidget* dialog = gtk_message_dialog_new(window_, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
                                             GTK_BUTTONS_NONE, "%s", prompt->c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), "Permission request");
  gtk_dialog_add_buttons(GTK_DIALOG(dialog), "Deny", GTK_RESPONSE_REJECT, "Allow", GTK_RESPONSE_ACCEPT,
                         nullptr);
  // Pressing Enter straight away denies.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_REJECT);
  g_object_set_data_full(G_OBJECT(dialog), "request", g_object_ref(request), g_object_unref);
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, int response, gpointer) {
                     auto* pending = WEBKIT_PERMISSION_REQUEST(g_object_get_data(G_OBJECT(d), "request"));
                     // Closing the dialog sends a response of its own, neither of the two
                     // buttons', and so counts as a denial.
                     if (response == GTK_RESPONSE_ACCEPT) {
                       webkit_permission_request_allow(pending);
                     } else {
                       webkit_permission_request_deny(pending);
                     }
                     // Comes after the answer, because the dialog's data holds the reference that
                     // keeps the request alive.
                     gtk_widget_destroy(GTK_WIDGET(d));
                   }),
                   nullptr);
  // Returns at once, without a nested main loop; the response handler gives the answer.
  gtk_widget_show(dialog);
  return true;
}

}  // namespace halvex::host::gtk
