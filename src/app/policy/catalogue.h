// The permission catalogue: every manifest the program knows, with its commands, its default group and its
// permissions. The grants of the policy derive from it; nothing at run time reads it, it documents where
// each grant comes from and lets tests hold the grants against it.
//
// The manifests are derived from the records of the shipped services (services/registry/), whose command
// tables they come from; only the tray's family, which has no service, is data here.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/policy/grant.h"
#include "services/service_record.h"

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

// The manifest a service's record names: "core:{name}" for a built-in service, its name for the others.
std::string manifestKey(const services::ServiceRecord& record);

// The catalogue of these records, in registration order (a later record of one name replaces an earlier
// one, as in the application), with the core families' "core" manifest and the tray's.
Catalogue catalogueOf(std::span<const services::ServiceRecord> records);

// The catalogue of the shipped services.
Catalogue builtInCatalogue();

}  // namespace halvex::policy
