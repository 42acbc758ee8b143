#include "services/opener/opener_service.h"

#include <gtest/gtest.h>

#include "services/opener/command_table.h"

namespace halvex::opener {
namespace {

TEST(OpenerService, CarriesItsEmbeddedPageScript) {
  const services::ServiceRecord record = serviceRecord(nullptr, {});
  EXPECT_EQ(record.name, "opener");
  ASSERT_TRUE(record.pageScript.has_value());
  EXPECT_NE(record.pageScript->find("plugin:opener|open_url"), std::string::npos);
}

// Commands without a handler keep their permission, and the dispatcher reports them as not found.
TEST(OpenerService, OnlyRowsWithAHandlerReachTheDispatcher) {
  const services::ServiceRecord record = serviceRecord(nullptr, {});
  for (const auto& row : commandRows()) {
    EXPECT_EQ(record.commands.find(row.name) != nullptr, row.command.offered()) << row.name;
  }
}

}  // namespace
}  // namespace halvex::opener
