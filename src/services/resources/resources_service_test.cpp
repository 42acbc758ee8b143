/*
 * Follows one object through the service: setup publishes the table, the test adds an object to
 * it, and the close command then removes it by id, once successfully and once with an error.
 */
#include "services/resources/resources_service.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace halvex::resources {
namespace {

TEST(ResourcesService, close_drops_the_table_s_hold_once_and_refuses_an_id_it_does_not_hold) {
  services::ServiceRecord record = serviceRecord();
  services::StateStore store;
  // Only the store is filled in, as this service's setup reads nothing else from the context.
  services::ServiceContext context{
      .spawn = {}, .postToMainThread = {}, .config = nullptr, .package = {}, .scope = {}, .state = store};
  ASSERT_TRUE(record.setup(context));
  const auto table = store.state<ResourceTable>();
  ASSERT_NE(table, nullptr);
  auto object = std::make_shared<int>(42);
  const std::uint32_t rid = table->add(object);
  EXPECT_EQ(*table->get<int>(rid), 42);

  auto close = [&](ipc::Json id) {
    ipc::Request request;
    request.command = "plugin:resources|close";
    request.shortCommand = "close";
    request.body = ipc::Json{{"rid", id}};
    std::string out;
    (*record.commands.find("close"))(
        std::move(request), ipc::Responder("close", [&](const ipc::Answer& answer) { out = answer.json; }));
    return out;
  };
  EXPECT_EQ(close(rid), "null");
  // A count of 1 means that only the local `object` is left as owner.
  EXPECT_EQ(object.use_count(), 1) << "the table no longer holds the object";
  EXPECT_EQ(table->get<int>(rid), nullptr);
  EXPECT_EQ(close(rid), "\"resource id " + std::to_string(rid) + " is not open\"");
  // Adding the same object again must give a new id, so an old id kept by the page cannot reach
  // it.
  EXPECT_NE(table->add(object), rid) << "ids are not reused";
}

}  // namespace
}  // namespace halvex::resources
