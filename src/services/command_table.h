// A service's commands as one declarative table, and what is derived from it.
//
// Every service lists each command of its permission manifest in one table: the command name, the arguments
// the page sends, its handler, and whether the built-in policy grants it to the workspace's pages and why.
// The dispatcher's command table and the policy's catalogue and grants are all derived from these rows, so a
// new command is one row in its service's folder. The permission that allows a command is named after it
// (allowPermission). The shipped permission surface (app/policy/shipped_surface.txt) lists every row with
// its arguments, and the page library's test holds each call the library makes to them.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ipc/command.h"

namespace halvex::services {

// The one entry of a built-in grant's scope: under `key`, an address of the workspace's own origin with the
// path pattern `path` (the policy prefixes the origin, which only it knows).
struct WorkspaceScope {
  std::string_view key;
  std::string_view path;
};

// How the built-in policy treats a command. `reason` is why: the policy's justification, kept as data
// beside the command so that a grant cannot be added without one.
struct BuiltInGrant {
  bool granted = false;
  // The scope that narrows the grant, if any.
  std::optional<WorkspaceScope> scope;
  std::string_view reason;
};

constexpr BuiltInGrant grantedBecause(std::string_view reason) {
  return {true, std::nullopt, reason};
}
constexpr BuiltInGrant grantedWithin(WorkspaceScope scope, std::string_view reason) {
  return {true, scope, reason};
}
constexpr BuiltInGrant refusedBecause(std::string_view reason) {
  return {false, std::nullopt, reason};
}

// A handler, given the service's command state (`Env`, one object shared by all its commands).
template <class Env>
using CommandHandler = void (*)(const std::shared_ptr<Env>& env, ipc::Request request,
                                ipc::Responder responder);

// A required argument of `type`, and an optional one, with what its absence means.
constexpr ipc::ArgSpec argument(std::string_view key, std::string_view type) {
  return {key, type, true, {}};
}
constexpr ipc::ArgSpec optionalArgument(std::string_view key, std::string_view type,
                                        std::string_view whenAbsent) {
  return {key, type, false, whenAbsent};
}

template <class Env>
struct CommandRow {
  // The page calls it as "plugin:{service}|{name}".
  std::string_view name;
  // What the page sends, in the order the handler reads it. The handler reads nothing else.
  std::vector<ipc::ArgSpec> args = {};
  // Null for a command of the manifest that this platform does not implement: the permission stays in the
  // manifest, and the dispatcher answers "Command {name} not found".
  CommandHandler<Env> handler = nullptr;
  BuiltInGrant builtIn;
};

template <class Env>
using CommandRows = std::vector<CommandRow<Env>>;

// The permission that allows `command`: "allow-" and the name with hyphens for underscores. Its "deny-" twin
// denies it.
inline std::string allowPermission(std::string_view command) {
  std::string permission = "allow-";
  for (char c : command) permission += c == '_' ? '-' : c;
  return permission;
}

// One command as the policy sees it.
struct CommandPermission {
  std::string_view command;
  BuiltInGrant builtIn;
  std::vector<ipc::ArgSpec> args = {};
};

// A permission named after something that is not a command of the manifest: it allows another command
// instead, and its "deny-" twin denies that command.
struct StandInPermission {
  std::string_view permission;  // "allow-ask"
  std::string_view command;     // "message"
};

// A permission that allows no command and only carries scope entries; it has no "deny-" twin.
struct ScopePermission {
  std::string_view permission;
  std::vector<nlohmann::json> allow;
};

// A service's permission manifest: what the policy's catalogue and built-in grants are derived from. The
// manifest is named after the service, "core:{service}" for a built-in one; a service that exists by name
// only has an empty one.
struct ServicePermissions {
  std::vector<CommandPermission> commands;  // in table order
  // Permission names of the manifest's "default" group, in order; none when it has no default group.
  std::optional<std::vector<std::string>> defaultGroup;
  std::vector<StandInPermission> standIns;
  std::vector<ScopePermission> scopePermissions;
  // A built-in service: its manifest is one of the core families, and part of the "core" manifest's default
  // group when it has a default group itself.
  bool core = false;
};

template <class Env>
std::vector<CommandPermission> commandPermissions(const CommandRows<Env>& rows) {
  std::vector<CommandPermission> out;
  out.reserve(rows.size());
  for (const CommandRow<Env>& row : rows) out.push_back({row.name, row.builtIn, row.args});
  return out;
}

// The dispatcher's table: every row that has a handler, bound to `env`.
template <class Env>
ipc::CommandTable bindCommands(const CommandRows<Env>& rows, std::shared_ptr<Env> env) {
  ipc::CommandTable table;
  for (const CommandRow<Env>& row : rows) {
    if (row.handler == nullptr) continue;
    table.add(std::string(row.name), [env, handler = row.handler,
                                      args = std::make_shared<const std::vector<ipc::ArgSpec>>(row.args)](
                                         ipc::Request request, ipc::Responder responder) {
      request.declaredArgs = args;
      handler(env, std::move(request), std::move(responder));
    });
  }
  return table;
}

}  // namespace halvex::services
