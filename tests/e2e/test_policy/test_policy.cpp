#include "test_policy.h"

#include "app/policy/built_in_policy.h"
#include "services/app/app_service.h"
#include "services/event/command_table.h"
#include "services/image/image_service.h"
#include "services/menu/menu_service.h"
#include "services/path/path_service.h"
#include "services/resources/resources_service.h"
#include "services/webview/webview_service.h"
#include "services/window/command_table.h"

namespace halvex::e2e {

Result<policy::CapabilityPolicy> buildTestPolicy(std::string_view serviceHost) {
  auto builtIn = policy::buildCapabilityPolicy(serviceHost);
  if (!builtIn) return builtIn.error();
  policy::PolicyTables tables = builtIn->tables();
  // The same grants as the notification commands: local pages and the service host, window "main".
  const policy::CommandGrants grants = tables.allowed.at("plugin:notification|notify");
  for (const char* command : {"plugin:dialog|message", "plugin:dialog|open", "plugin:dialog|save"}) {
    tables.allowed.emplace(command, grants);
  }
  // Every command of the built-in services, so that tests can drive those the host implements and see the
  // others answered as missing.
  auto grantAll = [&](std::string_view service, const auto& rows) {
    for (const auto& row : rows) {
      tables.allowed.emplace("plugin:" + std::string(service) + "|" + std::string(row.name), grants);
    }
  };
  grantAll(event::kServiceName, event::commandRows());
  grantAll(window::kServiceName, window::commandRows());
  grantAll(app_info::kServiceName, app_info::commandRows());
  grantAll(path::kServiceName, path::commandRows());
  grantAll(resources::kServiceName, resources::commandRows());
  grantAll(webview::kServiceName, webview::commandRows());
  grantAll(image::kServiceName, image::commandRows());
  grantAll(menu::kServiceName, menu::commandRows());
  return policy::CapabilityPolicy::create(builtIn->applicationUrl(), std::move(tables));
}

}  // namespace halvex::e2e
