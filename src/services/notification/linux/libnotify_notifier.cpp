// Notifications through the freedesktop notification service, with libnotify. GLib's own GNotification has
// no sound, and libnotify passes hints ("desktop-entry", "sound-name") through as they are.
//
// libnotify keeps one process-wide D-Bus proxy that it creates on first use and does not guard, so every
// call into it from the runtime's workers is serialised here. The proxy is made on a worker thread that has
// no main context of its own, so its signals ("NotificationClosed", "ActionInvoked") are dispatched on the
// global default context, i.e. on the main thread's loop; the callbacks below therefore run there.
#include <gio/gio.h>
#include <libnotify/notify.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "base/c_boundary.h"
#include "gtk_shared/glib_owners.h"
#include "services/notification/desktop_notifier.h"

namespace halvex::notification {
namespace {

std::mutex& libnotifyLock() {
  static std::mutex lock;
  return lock;
}

// Nobody can show notifications: no session bus, or no owner of the notification service's name that could
// be started. A notification service that fails or answers late is a failure of one notification only.
bool meansNoService(const GError* error) {
  if (error->domain == G_DBUS_ERROR) {
    return error->code == G_DBUS_ERROR_SERVICE_UNKNOWN || error->code == G_DBUS_ERROR_NAME_HAS_NO_OWNER ||
           error->code == G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND || error->code == G_DBUS_ERROR_SPAWN_FAILED;
  }
  return error->domain == G_IO_ERROR && error->code != G_IO_ERROR_TIMED_OUT &&
         error->code != G_IO_ERROR_CANCELLED && error->code != G_IO_ERROR_DBUS_ERROR;
}

// Main thread. A click on the notification removes it, whether or not the notification service would
// have kept it, and then goes to the click handler with the token the service sent for it (libnotify keeps
// the "ActivationToken" signal that comes before "ActionInvoked"). The session bus connection already
// exists (the notification came through it), and the call is not waited for, so the main loop never waits
// for the bus.
void onClicked(NotifyNotification* notification, char* /*action*/, gpointer data) {
  base::guarded("a notification click", [&] {
    const char* token = notify_notification_get_activation_token(notification);
    const std::string activationToken = token != nullptr ? token : "";
    guint id = 0;
    g_object_get(notification, "id", &id, nullptr);
    const auto bus =
        gtk_shared::GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (bus && id != 0) {
      g_dbus_connection_call(bus.get(), "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                             "org.freedesktop.Notifications", "CloseNotification", g_variant_new("(u)", id),
                             nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
    }
    const auto& handler = *static_cast<const std::shared_ptr<const ClickHandler>*>(data);
    if (handler && *handler) (*handler)(activationToken);
  });
}

// Main thread. The notification is gone from the desktop: its last reference goes with it.
void onClosed(NotifyNotification* notification, gpointer /*data*/) {
  g_object_unref(notification);
}

// Under libnotifyLock(). libnotify's application name is process-wide, like its proxy: the notifier that
// initialises the library first names the application for every notifier after it.
bool initted(const std::string& appName) {
  return notify_is_initted() || notify_init(appName.c_str());
}

// The capability of a notification service that reads the body as markup.
constexpr std::string_view kBodyMarkup = "body-markup";

class LibnotifyNotifier final : public DesktopNotifier {
 public:
  explicit LibnotifyNotifier(NotificationIdentity identity) : identity_(std::move(identity)) {}

  void onClick(ClickHandler handler) override {
    clickHandler_ = std::make_shared<const ClickHandler>(std::move(handler));
  }

  bool readsBodyMarkup() override {
    std::lock_guard lock(libnotifyLock());
    if (!initted(identity_.appName)) return false;
    GList* capabilities = notify_get_server_caps();
    bool markup = false;
    for (GList* item = capabilities; item != nullptr; item = item->next) {
      if (kBodyMarkup == static_cast<const char*>(item->data)) markup = true;
    }
    g_list_free_full(capabilities, g_free);
    return markup;
  }

  std::optional<DeliveryFailure> deliver(const DesktopNotification& wanted) override {
    std::lock_guard lock(libnotifyLock());
    if (!initted(identity_.appName))
      return DeliveryFailure{false, "the notification library could not be initialised"};
    NotifyNotification* notification =
        notify_notification_new(wanted.title.c_str(), wanted.body.c_str(), nullptr);
    if (!identity_.desktopEntry.empty()) {
      notify_notification_set_hint(notification, "desktop-entry",
                                   g_variant_new_string(identity_.desktopEntry.c_str()));
    }
    if (wanted.soundName) {
      notify_notification_set_hint(notification, "sound-name",
                                   g_variant_new_string(wanted.soundName->c_str()));
    }
    // Each notification holds the handler, which may outlive this notifier on the desktop.
    notify_notification_add_action(
        notification, "default", "Open", onClicked, new std::shared_ptr<const ClickHandler>(clickHandler_),
        [](gpointer data) { delete static_cast<std::shared_ptr<const ClickHandler>*>(data); });
    // The reference from notify_notification_new now belongs to the "closed" handler; this function keeps
    // one of its own while it works, because the notification can be closed before show() returns.
    gulong closed = g_signal_connect(notification, "closed", G_CALLBACK(onClosed), nullptr);
    g_object_ref(notification);

    gtk_shared::GErrorPtr error;
    bool shown = notify_notification_show(notification, error.out());
    std::optional<DeliveryFailure> failure;
    if (!shown) {
      g_signal_handler_disconnect(notification, closed);
      g_object_unref(notification);
      failure = DeliveryFailure{error && meansNoService(error.get()),
                                error ? error.message() : "the notification was not shown"};
    }
    g_object_unref(notification);
    return failure;
  }

 private:
  const NotificationIdentity identity_;
  // Set on the main thread before the first delivery, read by deliveries on workers after it.
  std::shared_ptr<const ClickHandler> clickHandler_;
};

}  // namespace

std::shared_ptr<DesktopNotifier> makeDesktopNotifier(NotificationIdentity identity) {
  return std::make_shared<LibnotifyNotifier>(std::move(identity));
}

}  // namespace halvex::notification
