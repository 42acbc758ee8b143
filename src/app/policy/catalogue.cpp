#include "app/policy/catalogue.h"

#include <string_view>
#include <utility>

#include "services/registry/shipped_services.h"

namespace halvex::policy {
namespace {

using Names = std::vector<std::string_view>;

// The one core family without a service of its own: the tray, which this shell does not have. Its
// permissions exist so that a policy naming them still resolves.
// clang-format off
const Names kTrayCommands = {
    "get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template",
    "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
    "set_visible"};
// Covers all twelve commands above, in an order of its own that the manifest's group keeps.
const Names kTrayDefaultGroup = {
    "allow-new", "allow-get-by-id", "allow-remove-by-id", "allow-set-icon", "allow-set-menu",
    "allow-set-tooltip", "allow-set-title", "allow-set-visible", "allow-set-temp-dir-path",
    "allow-set-icon-as-template", "allow-set-icon-with-as-template", "allow-set-show-menu-on-left-click"};
// clang-format on

// The permission named `allow` allows `command`; its "deny-" twin denies it.
void addPair(PermissionManifest& manifest, const std::string& allow, std::string_view command) {
  constexpr std::string_view kAllow = "allow-";
  // A name without the prefix is kept whole: "allow-post" gives "deny-post", and "post" would give
  // "deny-post" too.
  std::string deny = "deny-" + allow.substr(allow.starts_with(kAllow) ? kAllow.size() : 0);
  manifest.permissions[allow] = Permission{allow, {std::string(command)}, {}, std::nullopt};
  manifest.permissions[deny] = Permission{deny, {}, {std::string(command)}, std::nullopt};
}

void addCommand(PermissionManifest& manifest, std::string_view command) {
  manifest.commands.emplace_back(command);
  addPair(manifest, services::allowPermission(command), command);
}

PermissionManifest fromRecord(const services::ServiceRecord& record) {
  const services::ServicePermissions& service = record.permissions;
  PermissionManifest manifest;
  manifest.key = manifestKey(record);
  for (const services::CommandPermission& command : service.commands) addCommand(manifest, command.command);
  for (const services::StandInPermission& standIn : service.standIns) {
    addPair(manifest, std::string(standIn.permission), standIn.command);
  }
  for (const services::ScopePermission& scoped : service.scopePermissions) {
    // The scope is created empty here so that the next line can write through it; its deny list
    // stays empty.
    Permission permission{std::string(scoped.permission), {}, {}, ScopeRecord{}};
    permission.scope->allow = scoped.allow;
    // emplace keeps an entry that already has this name, whereas addPair overwrites one. The key
    // is copied before the permission is moved from.
    manifest.permissions.emplace(permission.identifier, std::move(permission));
  }
  if (service.defaultGroup) manifest.defaultGroup = PermissionGroup{"default", *service.defaultGroup};
  return manifest;
}

PermissionManifest tray() {
  PermissionManifest manifest;
  manifest.key = "core:tray";
  for (std::string_view command : kTrayCommands) addCommand(manifest, command);
  manifest.defaultGroup = PermissionGroup{"default", {kTrayDefaultGroup.begin(), kTrayDefaultGroup.end()}};
  return manifest;
}

}  // namespace

std::string manifestKey(const services::ServiceRecord& record) {
  return record.permissions.core ? "core:" + record.name : record.name;
}

Catalogue catalogueOf(std::span<const services::ServiceRecord> records) {
  Catalogue catalogue;
  // "core" has no command: its default group is the default groups of the core families, in registration
  // order, the tray's last.
  PermissionManifest core;
  core.key = "core";
  core.defaultGroup = PermissionGroup{"default", {}};
  for (const services::ServiceRecord& record : records) {
    PermissionManifest manifest = fromRecord(record);
    // A core family without a default group is left out, as "core" would otherwise name a group
    // that does not exist.
    if (record.permissions.core && manifest.defaultGroup) {
      core.defaultGroup->members.push_back(manifest.key + ":default");
    }
    catalogue.insert_or_assign(manifest.key, std::move(manifest));
  }
  PermissionManifest trayManifest = tray();
  core.defaultGroup->members.push_back(trayManifest.key + ":default");
  catalogue.emplace(trayManifest.key, std::move(trayManifest));
  catalogue.emplace(core.key, std::move(core));
  return catalogue;
}

Catalogue builtInCatalogue() {
  return catalogueOf(services::shippedServices());
}

}  // namespace halvex::policy
