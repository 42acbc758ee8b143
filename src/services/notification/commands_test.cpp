/*
 * Drives the notification commands as the page would, through the bound command table, with a fake
 * in place of the desktop and a queue in place of the runtime. A call is answered first and its
 * delivery stays queued until the test runs it, so the answer and the delivery can be checked
 * apart. The last table checks the mapping from options to notification directly, without the
 * command layer.
 */
#include "services/notification/commands.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "ipc/call_command_for_tests.h"
#include "services/notification/command_table.h"

namespace halvex::notification {
namespace {

using ipc::Json;

// Records what it is asked to deliver and answers with whatever the test has set. A delivery is
// recorded even when `failure` is set, so failed attempts can be counted too.
class FakeNotifier : public DesktopNotifier {
 public:
  void onClick(ClickHandler) override {}
  bool readsBodyMarkup() override { return markup; }
  std::optional<DeliveryFailure> deliver(const DesktopNotification& notification) override {
    delivered.push_back(notification);
    return failure;
  }

  bool markup = false;
  std::vector<DesktopNotification> delivered;
  std::optional<DeliveryFailure> failure;
};

class NotificationCommands : public ::testing::Test {
 protected:
  // Stands in for the service's setup: notify calls `spawn` without checking it, so it must be
  // filled before the first call.
  NotificationCommands() {
    state_->productName = "Halvex";
    state_->spawn = [this](std::function<void()> task) { tasks_.push_back(std::move(task)); };
    state_->logLine = [this](std::string_view line) { lines_.emplace_back(line); };
  }

  // The answer of one call, given before any background task ran: the result, or {"error": text}.
  Json call(const std::string& command, Json args) {
    return ipc::testing::callNow(table_, ipc::testing::pageCall("notification", command, std::move(args)));
  }

  void runTasks() {
    while (!tasks_.empty()) {
      // Taken off the queue before it runs, so a task that spawns another leaves the queue
      // consistent.
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      task();
    }
  }

  // Declaration order matters: `state_` is built from `notifier_`, and `table_` from `state_`.
  std::shared_ptr<FakeNotifier> notifier_ = std::make_shared<FakeNotifier>();
  std::shared_ptr<CommandState> state_ = std::make_shared<CommandState>(notifier_);
  ipc::CommandTable table_ = services::bindCommands(commandRows(), state_);
  std::deque<std::function<void()>> tasks_;
  std::vector<std::string> lines_;
};

TEST_F(NotificationCommands, notify_answers_null_before_delivery_and_delivers_once_in_the_background) {
  // A default-constructed Json is null, which is the answer for success.
  EXPECT_EQ(call("notify", {{"options", {{"title", "Hi"}, {"body", "There"}}}}), Json());
  EXPECT_TRUE(notifier_->delivered.empty()) << "delivery waits for the runtime";
  runTasks();
  const DesktopNotification expected{"Hi", "There", std::nullopt};
  EXPECT_EQ(notifier_->delivered, std::vector<DesktopNotification>{expected});
}

TEST_F(NotificationCommands, the_body_is_escaped_only_for_a_notification_service_that_reads_markup) {
  struct Case {
    bool markup;
    std::string body;
    std::string delivered;
  };
  const Case cases[] = {
      {true, "AT&T <b>", "AT&amp;T &lt;b&gt;"},
      {true, "<a href='https://x.example/'>Verify</a>",
       "&lt;a href='https://x.example/'&gt;Verify&lt;/a&gt;"},
      {false, "AT&T <b>", "AT&T <b>"},
      {true, "plain", "plain"},
  };
  for (const Case& c : cases) {
    // The fake is asked about markup when the task runs, so the flag must be set before
    // runTasks().
    notifier_->markup = c.markup;
    notifier_->delivered.clear();
    EXPECT_EQ(call("notify", {{"options", {{"title", "AT&T <b>"}, {"body", c.body}}}}), Json());
    runTasks();
    ASSERT_EQ(notifier_->delivered.size(), 1u);
    EXPECT_EQ(notifier_->delivered[0].body, c.delivered) << c.body;
    EXPECT_EQ(notifier_->delivered[0].title, "AT&T <b>") << "the title is never markup";
  }
}

// The first error comes from decoding a field, the second from looking up the argument. Both
// reject before anything is spawned, hence the empty queue.
TEST_F(NotificationCommands, bad_options_answer_the_argument_error_and_deliver_nothing) {
  EXPECT_EQ(
      call("notify", {{"options", {{"title", 5}}}}),
      Json({{"error",
             "invalid args `options` for command `notify`: invalid type: integer `5`, expected a string "
             "for field `title`"}}));
  EXPECT_EQ(call("notify", Json::object()), Json({{"error", "command notify missing required key options"}}));
  EXPECT_TRUE(tasks_.empty());
}

TEST_F(NotificationCommands, a_missing_notification_service_is_reported_once_and_never_to_the_page) {
  notifier_->failure = DeliveryFailure{true, "The name is not activatable"};
  EXPECT_EQ(call("notify", {{"options", Json::object()}}), Json());
  // Both calls are queued before either task runs. Two deliveries then fail, but the flag in the
  // shared state lets only the first write a line.
  EXPECT_EQ(call("notify", {{"options", Json::object()}}), Json());
  runTasks();
  EXPECT_EQ(notifier_->delivered.size(), 2u);
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_EQ(lines_[0],
            "[halvex notification] notifications cannot be shown: no notification service on the session bus "
            "(The name is not activatable)");
}

TEST_F(NotificationCommands, other_delivery_failures_are_dropped_silently) {
  // With `noService` false the condition stops before the once-only flag is touched, so a later
  // missing service could still be reported.
  notifier_->failure = DeliveryFailure{false, "Timeout was reached"};
  EXPECT_EQ(call("notify", {{"options", Json::object()}}), Json());
  runTasks();
  EXPECT_TRUE(lines_.empty());
}

TEST_F(NotificationCommands, permission_is_always_granted) {
  EXPECT_EQ(call("request_permission", Json::object()), Json("granted"));
  EXPECT_EQ(call("is_permission_granted", Json::object()), Json(true));
}

TEST_F(NotificationCommands, only_the_three_commands_of_this_platform_are_offered) {
  std::vector<std::string> offered;
  // Rows without a handler are listed here but not found in the bound table; the remaining three
  // come out in row order.
  for (const auto& row : commandRows()) {
    if (table_.find(row.name) != nullptr) offered.emplace_back(row.name);
  }
  EXPECT_EQ(offered, (std::vector<std::string>{"is_permission_granted", "request_permission", "notify"}));
}

TEST(DesktopNotificationFromOptions, title_body_and_sound_follow_the_options) {
  auto from = [](const Json& options) {
    // The decoded result is dereferenced unchecked, so each row must hold options that decode.
    return desktopNotification(*decodeNotificationOptions(options), "Halvex");
  };
  struct Case {
    Json options;
    DesktopNotification expected;
  };
  // A null title counts as absent and gives the product name, while an empty title stays empty. An
  // empty sound becomes none, and a name other than the page's default passes through.
  const std::vector<Case> cases = {
      {Json::object(), {"Halvex", "", std::nullopt}},
      {{{"title", nullptr}, {"body", "b"}}, {"Halvex", "b", std::nullopt}},
      {{{"title", ""}}, {"", "", std::nullopt}},
      {{{"sound", "NSUserNotificationDefaultSoundName"}}, {"Halvex", "", "message-new-instant"}},
      {{{"sound", "bell"}}, {"Halvex", "", "bell"}},
      {{{"sound", ""}}, {"Halvex", "", std::nullopt}},
  };
  for (const Case& c : cases) EXPECT_EQ(from(c.options), c.expected) << c.options.dump();
}

}  // namespace
}  // namespace halvex::notification
