// The built-in resources service: the registration record of "resources".
#pragma once

#include <memory>
#include <string_view>

#include "services/command_table.h"
#include "services/resources/resource_table.h"
#include "services/service_record.h"

namespace halvex::resources {

inline constexpr std::string_view kServiceName = "resources";

struct CommandState {
  std::shared_ptr<ResourceTable> table = std::make_shared<ResourceTable>();
};

// "close": `rid` -> null; a rid the table does not hold fails with "resource id {rid} is not open".
const services::CommandRows<CommandState>& commandRows();

// The manifest "core:resources": its commands and its default group.
services::ServicePermissions permissions();

// The service's setup keeps its ResourceTable in the application's state, where services that hand
// resources to the page add them.
services::ServiceRecord serviceRecord();

}  // namespace halvex::resources
