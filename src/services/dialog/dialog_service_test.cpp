#include "services/dialog/dialog_service.h"

#include <gtest/gtest.h>

#include "services/dialog/command_table.h"

namespace halvex::dialog {
namespace {

TEST(DialogService, CarriesItsEmbeddedPageScript) {
  const services::ServiceRecord record = serviceRecord(nullptr);
  EXPECT_EQ(record.name, "dialog");
  ASSERT_TRUE(record.pageScript.has_value());
  EXPECT_NE(record.pageScript->find("plugin:dialog|message"), std::string::npos);
}

// The service offers message, open and save, and nothing else: ask and confirm are permissions only.
TEST(DialogService, OffersMessageOpenAndSaveOnly) {
  const services::ServiceRecord record = serviceRecord(nullptr);
  for (const char* name : {"message", "open", "save"}) EXPECT_NE(record.commands.find(name), nullptr) << name;
  for (const char* name : {"ask", "confirm", "close"}) EXPECT_EQ(record.commands.find(name), nullptr) << name;
}

}  // namespace
}  // namespace halvex::dialog
