// The notification commands this platform implements: "notify", "request_permission" and
// "is_permission_granted". The other rows of the service's table have no handler, so the dispatcher
// answers "Command {name} not found".
//
//   notify                {options: NotificationOptions} -> null, once the notification is handed to delivery
//   request_permission    {} -> "granted"
//   is_permission_granted {} -> true
//
// Threads: handlers run where the dispatcher calls them (the main thread) and answer at once; delivery runs
// as a task of the asynchronous runtime and its outcome never reaches the page.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "ipc/command_args.h"
#include "services/notification/desktop_notifier.h"
#include "services/notification/notification_options.h"

namespace halvex::notification {

// The sound name the page uses for the system's default notification sound, and the freedesktop sound
// theme's name for the same purpose.
inline constexpr std::string_view kDefaultSoundName = "NSUserNotificationDefaultSoundName";
inline constexpr std::string_view kThemeDefaultSound = "message-new-instant";

// What the commands share. Filled in by the service's setup, which runs before any command can be called.
struct CommandState {
  explicit CommandState(std::shared_ptr<DesktopNotifier> desktop) : notifier(std::move(desktop)) {}

  std::shared_ptr<DesktopNotifier> notifier;
  // The title of a notification without one.
  std::string productName;
  // Runs a task once on a worker thread of the asynchronous runtime.
  std::function<void(std::function<void()>)> spawn;
  // Where the one line about a missing notification service goes.
  std::function<void(std::string_view)> logLine;
  // Set once that line is written: one line per process, however many notifications follow.
  std::atomic<bool> reportedNoService{false};
};

// The notification the desktop shows for these options: the title defaults to the product name, the body to
// empty; the page's default-sound name becomes the sound theme's, an empty sound name means no sound.
DesktopNotification desktopNotification(const NotificationOptions& options, std::string_view productName);

struct NotifyArgs {
  NotificationOptions options;
  static ipc::ArgFields<NotifyArgs> fields();
};

void notify(const std::shared_ptr<CommandState>& state, const NotifyArgs& args, ipc::Request request,
            ipc::Responder responder);
void requestPermission(const std::shared_ptr<CommandState>& state, ipc::Request request,
                       ipc::Responder responder);
void isPermissionGranted(const std::shared_ptr<CommandState>& state, ipc::Request request,
                         ipc::Responder responder);

}  // namespace halvex::notification
