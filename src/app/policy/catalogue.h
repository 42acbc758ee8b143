// The permission catalogue: every manifest the program knows, with its commands, its default group and its
// permissions. The grants of the policy derive from it; nothing at run time reads it, it documents where
// each grant comes from and lets tests hold the grants against it.
//
// The manifests of the application's services are derived from their command tables (services/<name>/);
// the core families, which have no service of their own, are data here.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/policy/grant.h"
#include "services/command_table.h"

namespace halvex::policy {

struct Permission {
  std::string identifier;  // the permission name, e.g. "allow-open-url"
  std::vector<std::string> allowedCommands;
  std::vector<std::string> deniedCommands;
  std::optional<ScopeRecord> scope;
};

struct PermissionGroup {
  std::string identifier;  // "default"
  // Permission names of the same manifest, or full identifiers ("core:path:default") of other manifests.
  std::vector<std::string> members;
};

struct PermissionManifest {
  std::string key;  // "notification", "core:window", ...
  // The manifest's commands, as listed (command names, not permission names).
  std::vector<std::string> commands;
  std::optional<PermissionGroup> defaultGroup;
  std::map<std::string, Permission, std::less<>> permissions;
};

using Catalogue = std::map<std::string, PermissionManifest, std::less<>>;

// The permission manifests of the application's services that have commands: dialog, notification, opener,
// updater.
std::vector<services::ServicePermissions> servicePermissions();

Catalogue builtInCatalogue();

}  // namespace halvex::policy
