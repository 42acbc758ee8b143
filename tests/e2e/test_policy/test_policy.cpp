#include "test_policy.h"

#include "app/policy/built_in_policy.h"
#include "services/registry/shipped_services.h"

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
  for (const services::ServiceRecord& record : services::shippedServices()) {
    if (!record.permissions.core) continue;
    for (const services::CommandPermission& command : record.permissions.commands) {
      tables.allowed.emplace("plugin:" + record.name + "|" + std::string(command.command), grants);
    }
  }
  return policy::CapabilityPolicy::create(builtIn->applicationUrl(), std::move(tables));
}

}  // namespace halvex::e2e
