#include "services/opener/command_table.h"

namespace halvex::opener {

using services::grantedWithin;
using services::handledBy;
using services::refusedBecause;

// clang-format off
const services::CommandRows<CommandState>& commandRows() {
  static const services::CommandRows<CommandState> kRows = {
    {.name = "open_path",
     .command = handledBy(openPath),
     .builtIn = refusedBecause("the workspace never opens local files")},
    // Connecting a mail account goes through the provider's sign-in page, which must run in the user's real
    // browser (providers refuse embedded web views). The scope keeps it to the service's own connection
    // pages, so the page cannot launch arbitrary addresses (no mail, telephone or other web addresses).
    {.name = "open_url",
     .command = handledBy(openUrl),
     .builtIn = grantedWithin({.key = "url", .path = "/api/mail/connect/*"},
                              "mail-account connection in the user's browser")},
    {.name = "reveal_item_in_dir", .command = handledBy(revealItemInDir),
     .builtIn = refusedBecause("the workspace never shows local files")},
  };
  return kRows;
}
// clang-format on

services::ServicePermissions permissions() {
  // The stock list of openable addresses: mail and telephone links and any web address. The built-in policy
  // does not grant it to the page (its own scope is much narrower).
  services::ScopePermission defaultUrls{.permission = "allow-default-urls", .allow = {}};
  for (const char* url : {"mailto:*", "tel:*", "http://*", "https://*"}) {
    defaultUrls.allow.push_back(nlohmann::json{{"url", url}});
  }
  return {.commands = services::commandPermissions(commandRows()),
          .defaultGroup =
              std::vector<std::string>{"allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"},
          .standIns = {},
          .scopePermissions = {std::move(defaultUrls)}};
}

}  // namespace halvex::opener
