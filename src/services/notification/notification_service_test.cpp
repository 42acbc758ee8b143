/*
 * Checks the notification service's registration record without a desktop: the script has its
 * placeholder filled in, and the record's commands agree with the command table. A null notifier
 * is enough because no command is called.
 */
#include "services/notification/notification_service.h"

#include <gtest/gtest.h>

#include "services/notification/command_table.h"

namespace halvex::notification {
namespace {

TEST(NotificationService, ThePageScriptIsTheEmbeddedOneWithTheWindowsFlagOff) {
  const services::ServiceRecord record = serviceRecord(nullptr);
  EXPECT_EQ(record.name, "notification");
  ASSERT_TRUE(record.pageScript.has_value());
  EXPECT_NE(record.pageScript->find("const windows = false"), std::string::npos);
  EXPECT_EQ(record.pageScript->find("__TEMPLATE_"), std::string::npos);
  EXPECT_NE(record.pageScript->find("plugin:notification|notify"), std::string::npos);
}

// Commands without a handler keep their permission, and the dispatcher reports them as not found.
TEST(NotificationService, OnlyRowsWithAHandlerReachTheDispatcher) {
  const services::ServiceRecord record = serviceRecord(nullptr);
  // With an empty table the loop below would check nothing and the test would still pass.
  ASSERT_FALSE(commandRows().empty());
  for (const auto& row : commandRows()) {
    EXPECT_EQ(record.commands.find(row.name) != nullptr, row.command.offered()) << row.name;
  }
}

}  // namespace
}  // namespace halvex::notification
