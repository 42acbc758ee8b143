#include "app/policy/built_in_policy.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "app/policy/catalogue.h"
#include "app/policy/service_host.h"
#include "services/registry/shipped_services.h"

namespace halvex::policy {
namespace {

// Every granted command gets the same three grants, all for the window labelled "main" only (the one
// window that shows the workspace; no other window is ever trusted with native services):
// 1. local: the workspace's own pages, which classify as local because they share the application URL's
//    origin;
// 2. and 3. remote, the service host without and with "/*": the workspace's pages should the origin check
//    ever see them as remote. Both patterns cover every path, query and fragment of the service host.
struct GrantShape {
  bool local;
  std::string_view suffix;  // appended to "https://" + host for a remote grant
};
constexpr std::array kGrantShapes = {GrantShape{true, ""}, GrantShape{false, ""}, GrantShape{false, "/*"}};
constexpr std::string_view kMainWindow = "main";

}  // namespace

Result<CapabilityPolicy> buildCapabilityPolicy(std::string_view serviceHost) {
  auto applicationUrl = serviceUrl(serviceHost, "/app");
  if (!applicationUrl) return applicationUrl.error();
  std::string origin = "https://" + std::string(serviceHost);

  auto windows = compileLabelPatterns({std::string(kMainWindow)});
  if (!windows) return windows.error();
  CommandGrants grants;
  for (const GrantShape& shape : kGrantShapes) {
    CommandGrant grant;
    if (!shape.local) {
      auto context = GrantContext::remote(origin + std::string(shape.suffix));
      if (!context)
        return fail("the URL pattern " + origin + std::string(shape.suffix) +
                    " does not compile: " + context.error().message);
      grant.context = std::move(*context);
    }
    grant.windows = *windows;
    grants.push_back(std::move(grant));
  }

  const std::vector<services::ServiceRecord> records = services::shippedServices();
  PolicyTables tables;
  tables.catalogue = catalogueOf(records);
  // Each service's command table says which of its commands the workspace's pages are granted, why, and
  // within which addresses of the workspace; each such scope is numbered from 1 in registration order.
  std::uint64_t lastScopeId = 0;
  for (const services::ServiceRecord& record : records) {
    for (const services::CommandPermission& command : record.permissions.commands) {
      if (!command.builtIn.granted) continue;
      std::optional<std::uint64_t> scopeId;
      if (const auto& scope = command.builtIn.scope) {
        scopeId = ++lastScopeId;
        tables.commandScopes[*scopeId].allow.push_back(
            Json{{std::string(scope->key), origin + std::string(scope->path)}});
      }
      CommandGrants commandGrants = grants;
      for (CommandGrant& grant : commandGrants) grant.scopeId = scopeId;
      tables.allowed.emplace("plugin:" + record.name + "|" + std::string(command.command),
                             std::move(commandGrants));
    }
  }
  return CapabilityPolicy::create(std::move(*applicationUrl), std::move(tables));
}

}  // namespace halvex::policy
