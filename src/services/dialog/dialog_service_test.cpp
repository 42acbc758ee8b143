#include "services/dialog/dialog_service.h"

#include <gtest/gtest.h>

#include "services/dialog/command_table.h"

namespace halvex::dialog {
namespace {

TEST(DialogService, CarriesItsEmbeddedPageScript) {
  const services::ServiceRecord record = serviceRecord();
  EXPECT_EQ(record.name, "dialog");
  ASSERT_TRUE(record.pageScript.has_value());
  EXPECT_NE(record.pageScript->find("plugin:dialog|message"), std::string::npos);
}

// Commands without a handler keep their permission, and the dispatcher reports them as not found.
TEST(DialogService, OnlyRowsWithAHandlerReachTheDispatcher) {
  const services::ServiceRecord record = serviceRecord();
  ASSERT_EQ(commandRows().size(), 3u);
  for (const auto& row : commandRows()) {
    EXPECT_EQ(record.commands.find(row.name) != nullptr, row.handler != nullptr) << row.name;
  }
}

}  // namespace
}  // namespace halvex::dialog
