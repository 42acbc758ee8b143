/*
 * Answers each page command at once and leaves the slow desktop work to a spawned task. For
 * notify, the options become a DesktopNotification on the calling thread, then the task fits the
 * body to the notification service and delivers it. The shared CommandState supplies the notifier,
 * the spawner and the log, so its spawn and notifier must be set before notify is called.
 */
#include "services/notification/commands.h"

#include <utility>

#include "services/notification/body_markup.h"

namespace halvex::notification {

DesktopNotification desktopNotification(const NotificationOptions& options, std::string_view productName) {
  DesktopNotification out;
  out.title = options.title ? *options.title : std::string(productName);
  out.body = options.body.value_or("");
  if (options.sound && !options.sound->empty()) {
    out.soundName = *options.sound == kDefaultSoundName ? std::string(kThemeDefaultSound) : *options.sound;
  }
  return out;
}

ipc::ArgFields<NotifyArgs> NotifyArgs::fields() {
  return {ipc::arg(&NotifyArgs::options, "options",
                   ipc::argType<NotificationOptions>("notification options", decodeNotificationOptions))};
}

void notify(const std::shared_ptr<CommandState>& state, const NotifyArgs& args, ipc::Request,
            ipc::Responder responder) {
  // The notification is built before the spawn because args is only borrowed for this call; the
  // captured state pointer keeps the notifier alive until the task ends.
  state->spawn([state, notification = desktopNotification(args.options, state->productName)]() mutable {
    notification.body = bodyForServer(notification.body, state->notifier->readsBodyMarkup());
    std::optional<DeliveryFailure> failure = state->notifier->deliver(notification);
    // The page was answered long ago; a lost notification only matters when none can ever be shown.
    if (failure && failure->noService && !state->reportedNoService.exchange(true)) {
      // exchange returns the old value, so when several tasks fail at once only the first gets
      // here.
      state->logLine(
          "[halvex notification] notifications cannot be shown: no notification service on the "
          "session bus (" +
          failure->message + ")");
    }
  });
  responder.resolve(nullptr);
}

void requestPermission(const std::shared_ptr<CommandState>&, ipc::Request, ipc::Responder responder) {
  responder.resolve("granted");
}

void isPermissionGranted(const std::shared_ptr<CommandState>&, ipc::Request, ipc::Responder responder) {
  responder.resolve(true);
}

}  // namespace halvex::notification
