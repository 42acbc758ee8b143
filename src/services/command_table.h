// A service's commands as one declarative table, and what is derived from it.
//
// Every service lists each command of its permission manifest in one table: the command name, the argument
// keys it reads, its handler, the permission that allows it, and whether the built-in policy grants it to
// the workspace's pages and why. The dispatcher's command table and the policy's catalogue and grants are
// all derived from these rows, so a new command is one row in its service's folder.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "ipc/command.h"

namespace halvex::services {

// How the built-in policy treats a command. `reason` is why: the policy's justification, kept as data
// beside the command so that a grant cannot be added without one.
struct BuiltInGrant {
  bool granted = false;
  // The built-in policy's scope that narrows the grant, if any.
  std::optional<std::uint64_t> scopeId;
  std::string_view reason;
};

constexpr BuiltInGrant grantedBecause(std::string_view reason) {
  return {true, std::nullopt, reason};
}
constexpr BuiltInGrant grantedWithin(std::uint64_t scopeId, std::string_view reason) {
  return {true, scopeId, reason};
}
constexpr BuiltInGrant refusedBecause(std::string_view reason) {
  return {false, std::nullopt, reason};
}

// A handler, given the service's command state (`Env`, one object shared by all its commands).
template <class Env>
using CommandHandler = void (*)(const std::shared_ptr<Env>& env, ipc::Request request,
                                ipc::Responder responder);

template <class Env>
struct CommandRow {
  // The page calls it as "plugin:{service}|{name}".
  std::string_view name;
  // The keys of the arguments object the handler reads.
  std::vector<std::string_view> argumentKeys;
  // Null for a command of the manifest that this platform does not implement: the permission stays in the
  // manifest, and the dispatcher answers "Command {name} not found".
  CommandHandler<Env> handler = nullptr;
  // "allow-" and the name with hyphens for underscores; its "deny-" twin is derived.
  std::string_view permission;
  BuiltInGrant builtIn;
};

template <class Env>
using CommandRows = std::vector<CommandRow<Env>>;

// One command as the policy sees it.
struct CommandPermission {
  std::string_view command;
  std::string_view permission;
  BuiltInGrant builtIn;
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

// A service's permission manifest: what the policy's catalogue and built-in grants are derived from.
struct ServicePermissions {
  std::string_view service;
  std::vector<CommandPermission> commands;  // in table order
  // Permission names of the manifest's "default" group, in order; none when it has no default group.
  std::optional<std::vector<std::string_view>> defaultGroup;
  std::vector<StandInPermission> standIns;
  std::vector<ScopePermission> scopePermissions;
};

template <class Env>
std::vector<CommandPermission> commandPermissions(const CommandRows<Env>& rows) {
  std::vector<CommandPermission> out;
  out.reserve(rows.size());
  for (const CommandRow<Env>& row : rows) out.push_back({row.name, row.permission, row.builtIn});
  return out;
}

// The dispatcher's table: every row that has a handler, bound to `env`.
template <class Env>
ipc::CommandTable bindCommands(const CommandRows<Env>& rows, std::shared_ptr<Env> env) {
  ipc::CommandTable table;
  for (const CommandRow<Env>& row : rows) {
    if (row.handler == nullptr) continue;
    table.add(std::string(row.name),
              [env, handler = row.handler](ipc::Request request, ipc::Responder responder) {
                handler(env, std::move(request), std::move(responder));
              });
  }
  return table;
}

}  // namespace halvex::services
