// The neutral interface to the desktop's notification service, and what the service hands it.
//
// The Linux binding (linux/) talks to the freedesktop notification service; tests use a fake. Only the
// executable links a binding and hands it to the service's record.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace halvex::notification {

// Who notifications are attributed to: the product name the desktop shows beside them, and the
// application identifier, which names the application's desktop entry.
struct NotificationIdentity {
  std::string appName;
  std::string desktopEntry;
};

// One notification as the desktop shows it.
struct DesktopNotification {
  std::string title;
  // As the notification service is to read it: markup where the service reads markup.
  std::string body;
  // A sound theme name ("message-new-instant"); none: a silent notification.
  std::optional<std::string> soundName;

  bool operator==(const DesktopNotification&) const = default;
};

// Why a delivery failed. `noService` means nobody on the session bus shows notifications at all, which the
// user should hear about once; any other failure concerns one notification only.
struct DeliveryFailure {
  bool noService = false;
  std::string message;
};

// Called on the main thread when the user clicks a notification, with the activation token the notification
// service sent for the click (empty when it sent none).
using ClickHandler = std::function<void(const std::string& activationToken)>;

class DesktopNotifier {
 public:
  virtual ~DesktopNotifier() = default;

  // Main thread, before the first delivery. What a click on any notification delivered later does, beyond
  // removing it.
  virtual void onClick(ClickHandler handler) = 0;

  // A worker thread of the asynchronous runtime, never the main thread: it blocks until the notification
  // service answers. Whether that service reads a notification's body as markup; false when it cannot be
  // asked (then no notification can be shown either).
  virtual bool readsBodyMarkup() = 0;

  // A worker thread of the asynchronous runtime, never the main thread: it blocks until the notification
  // service has taken the notification. A click on the notification later removes it.
  virtual std::optional<DeliveryFailure> deliver(const DesktopNotification& notification) = 0;
};

// The binding this build carries, attributing every notification to `identity`.
std::shared_ptr<DesktopNotifier> makeDesktopNotifier(NotificationIdentity identity);

}  // namespace halvex::notification
