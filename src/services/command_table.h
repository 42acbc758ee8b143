// A service's commands as one declarative table, and what is derived from it.
//
// Every service lists each command of its permission manifest in one table: the command name, its handler,
// and whether the built-in policy grants it to the workspace's pages and why. A handler names its argument
// record (ipc/command_args.h), which declares once each key the page sends, with its type and whether it
// is required; the dispatcher decodes every call with it before the handler runs, and the row's argument
// list is derived from it. The dispatcher's command table and the policy's catalogue and grants are all
// derived from these rows, so a new command is one row, its argument record and its handler, in its
// service's folder. The permission that allows a command is named after it (allowPermission). The shipped
// permission surface (app/policy/shipped_surface.txt) lists every row with its arguments, and the page
// library's test holds each call the library makes to them.
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/result.h"
#include "ipc/command.h"
#include "ipc/command_args.h"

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

// A handler, given the service's command state (`Env`, one object shared by all its commands) and the call's
// arguments decoded as its record (`ArgsParam` is the record, or a const reference to it for a handler
// that only reads it); the dispatcher has answered a call whose arguments do not decode.
template <class Env, class ArgsParam>
using CommandHandler = void (*)(const std::shared_ptr<Env>& env, ArgsParam args, ipc::Request request,
                                ipc::Responder responder);
// A handler of a command that takes no arguments.
template <class Env>
using PlainHandler = void (*)(const std::shared_ptr<Env>& env, ipc::Request request,
                              ipc::Responder responder);

// The arguments of a command this platform does not offer, which no handler reads: a required one of `type`,
// and an optional one, with what its absence means.
constexpr ipc::ArgSpec argument(std::string_view key, std::string_view type) {
  return {key, type, true, {}};
}
constexpr ipc::ArgSpec optionalArgument(std::string_view key, std::string_view type,
                                        std::string_view whenAbsent) {
  return {key, type, false, whenAbsent};
}

// A command of the manifest that this platform does not implement: the permission stays in the manifest,
// with the arguments a page would send, and the dispatcher answers "Command {name} not found".
struct NotOffered {
  std::vector<ipc::ArgSpec> args;
};
inline NotOffered notOffered(std::vector<ipc::ArgSpec> args = {}) {
  return {std::move(args)};
}

// What a row runs: its arguments, and the handler they are decoded for.
template <class Env>
class RowCommand {
 public:
  // The dispatcher's handler of the command, bound to the service's state.
  using Bind = std::function<ipc::Handler(std::shared_ptr<Env>)>;

  RowCommand(NotOffered command) : args_(std::move(command.args)) {}  // NOLINT(google-explicit-constructor)
  RowCommand(std::vector<ipc::ArgSpec> args, Bind bind) : args_(std::move(args)), bind_(std::move(bind)) {}

  const std::vector<ipc::ArgSpec>& args() const { return args_; }
  bool offered() const { return static_cast<bool>(bind_); }
  ipc::Handler bind(std::shared_ptr<Env> env) const { return bind_(std::move(env)); }

 private:
  std::vector<ipc::ArgSpec> args_;
  Bind bind_;
};

// The row of a handler: its arguments are `Args::fields()`, decoded before it is called.
template <class Env, class ArgsParam>
RowCommand<Env> handledBy(CommandHandler<Env, ArgsParam> handler) {
  using Args = std::remove_cvref_t<ArgsParam>;
  auto fields = std::make_shared<const ipc::ArgFields<Args>>(Args::fields());
  return {ipc::argSpecs(*fields), [fields, handler](std::shared_ptr<Env> env) -> ipc::Handler {
            return [fields, handler, env = std::move(env)](ipc::Request request, ipc::Responder responder) {
              Result<Args> args = ipc::decodeArgs(*fields, request);
              if (!args) return responder.reject(args.error());
              handler(env, std::move(*args), std::move(request), std::move(responder));
            };
          }};
}
template <class Env>
RowCommand<Env> handledBy(PlainHandler<Env> handler) {
  return {{}, [handler](std::shared_ptr<Env> env) -> ipc::Handler {
            return [handler, env = std::move(env)](ipc::Request request, ipc::Responder responder) {
              handler(env, std::move(request), std::move(responder));
            };
          }};
}

template <class Env>
struct CommandRow {
  // The page calls it as "plugin:{service}|{name}".
  std::string_view name;
  // handledBy(handler), or notOffered(arguments).
  RowCommand<Env> command;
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
  for (const CommandRow<Env>& row : rows) out.push_back({row.name, row.builtIn, row.command.args()});
  return out;
}

// The dispatcher's table: every offered row, bound to `env`.
template <class Env>
ipc::CommandTable bindCommands(const CommandRows<Env>& rows, std::shared_ptr<Env> env) {
  ipc::CommandTable table;
  for (const CommandRow<Env>& row : rows) {
    if (row.command.offered()) table.add(std::string(row.name), row.command.bind(env));
  }
  return table;
}

}  // namespace halvex::services
