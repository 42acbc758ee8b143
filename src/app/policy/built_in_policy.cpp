#include "app/policy/built_in_policy.h"

#include <array>
#include <optional>
#include <string>

#include "app/policy/catalogue.h"
#include "app/policy/service_host.h"

namespace halvex::policy {
namespace {

struct GrantedCommand {
  std::string_view command;
  std::optional<std::uint64_t> scopeId;
};

// clang-format off
constexpr std::array kGranted = {
  // notification:default, member by member. The workspace tells the user about new mail, mentions and
  // reminders through the system's notification centre, as a native mail client would; the page's
  // notification library needs the whole set to offer the standard `Notification` interface.
  GrantedCommand{"plugin:notification|batch",                 std::nullopt},  // several at once, after a sync
  GrantedCommand{"plugin:notification|cancel",                std::nullopt},  // withdraw a scheduled one
  GrantedCommand{"plugin:notification|check_permissions",     std::nullopt},  // settings screen state
  GrantedCommand{"plugin:notification|create_channel",        std::nullopt},  // library's channels
  GrantedCommand{"plugin:notification|delete_channel",        std::nullopt},  // library's channels
  GrantedCommand{"plugin:notification|get_active",            std::nullopt},  // clear mail read elsewhere
  GrantedCommand{"plugin:notification|get_pending",           std::nullopt},  // list scheduled reminders
  GrantedCommand{"plugin:notification|is_permission_granted", std::nullopt},  // Notification.permission
  GrantedCommand{"plugin:notification|list_channels",         std::nullopt},  // library's channels
  GrantedCommand{"plugin:notification|notify",                std::nullopt},  // new Notification(...)
  GrantedCommand{"plugin:notification|permission_state",      std::nullopt},  // Notification.permission
  GrantedCommand{"plugin:notification|register_action_types", std::nullopt},  // reply / archive buttons
  GrantedCommand{"plugin:notification|register_listener",     std::nullopt},  // clicks on notifications
  GrantedCommand{"plugin:notification|remove_active",         std::nullopt},  // clear mail read elsewhere
  GrantedCommand{"plugin:notification|request_permission",    std::nullopt},  // requestPermission()
  GrantedCommand{"plugin:notification|show",                  std::nullopt},  // show a built notification
  // opener:allow-open-url, narrowed by scope 1. Connecting a mail account goes through the provider's
  // sign-in page, which must run in the user's real browser (providers refuse embedded web views). Only
  // the service's own connection pages are openable, so the page cannot launch arbitrary addresses.
  GrantedCommand{"plugin:opener|open_url",                    kMailConnectScope},
};
// clang-format on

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

  PolicyTables tables;
  tables.catalogue = builtInCatalogue();
  for (const GrantedCommand& granted : kGranted) {
    CommandGrants commandGrants = grants;
    for (CommandGrant& grant : commandGrants) grant.scopeId = granted.scopeId;
    tables.allowed.emplace(std::string(granted.command), std::move(commandGrants));
  }
  // Scope 1: the service's mail-account connection pages, and nothing else (no mail, telephone or other
  // web addresses).
  tables.commandScopes[kMailConnectScope].allow.push_back(Json{{"url", origin + "/api/mail/connect/*"}});
  return CapabilityPolicy::create(std::move(*applicationUrl), std::move(tables));
}

}  // namespace halvex::policy
