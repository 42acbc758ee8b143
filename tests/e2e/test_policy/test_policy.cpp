#include "test_policy.h"

#include "app/policy/built_in_policy.h"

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
  return policy::CapabilityPolicy::create(builtIn->applicationUrl(), std::move(tables));
}

}  // namespace halvex::e2e
