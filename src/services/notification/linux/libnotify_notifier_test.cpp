// The libnotify binding on a private session bus where nobody shows notifications.
#include <gtest/gtest.h>

#include "services/notification/desktop_notifier.h"
#include "services/testing/private_session_bus.h"

namespace halvex::notification {
namespace {

TEST(LibnotifyNotifier, without_a_notification_service_on_the_bus_delivery_fails_as_no_service) {
  // Declared before the notifier, so the bus is there when libnotify first connects and outlasts
  // the notifier.
  services::testing::PrivateSessionBus bus;
  auto notifier = makeDesktopNotifier({"Halvex", "com.halvexre.desktop"});
  // The second attempt shows that one failed delivery does not change the answer of the next.
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto failure = notifier->deliver({"Hi", "There", std::nullopt});
    ASSERT_TRUE(failure.has_value()) << attempt;
    EXPECT_TRUE(failure->noService) << failure->message;
    // The message must name the service nobody owns.
    EXPECT_NE(failure->message.find("org.freedesktop.Notifications"), std::string::npos) << failure->message;
  }
}

}  // namespace
}  // namespace halvex::notification
