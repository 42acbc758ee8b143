#include "app/policy/capability_policy.h"

#include <utility>

namespace halvex::policy {
namespace {

// The bridge serves its own pages on this protocol; they are part of the application.
constexpr std::string_view kBridgeScheme = "bridge";
constexpr std::string_view kBridgeHost = "localhost";

constexpr std::string_view kServicePrefix = "plugin:";

bool contextMatches(const CommandGrants& grants, const CallOrigin& origin) {
  for (const CommandGrant& grant : grants) {
    if (grant.context.matches(origin)) return true;
  }
  return false;
}

Result<void> checkScopeIds(const GrantTable& table, const std::map<std::uint64_t, ScopeRecord>& scopes) {
  for (const auto& [command, grants] : table) {
    for (const CommandGrant& grant : grants) {
      if (grant.scopeId && scopes.find(*grant.scopeId) == scopes.end()) {
        return fail("the grant of " + command + " names scope " + std::to_string(*grant.scopeId) +
                    ", which does not exist");
      }
    }
  }
  return {};
}

}  // namespace

CapabilityPolicy::CapabilityPolicy(url::Url applicationUrl, PolicyTables tables)
    : applicationUrl_(std::move(applicationUrl)),
      tables_(std::move(tables)),
      lock_(std::make_unique<std::mutex>()) {}

Result<CapabilityPolicy> CapabilityPolicy::create(url::Url applicationUrl, PolicyTables tables) {
  for (const GrantTable* table : {&tables.allowed, &tables.denied}) {
    if (auto checked = checkScopeIds(*table, tables.commandScopes); !checked) return checked.error();
  }
  return CapabilityPolicy(std::move(applicationUrl), std::move(tables));
}

CallOrigin CapabilityPolicy::classifyOrigin(const url::Url& pageUrl,
                                            const CustomProtocolRegistry& protocols) const {
  std::string scheme = pageUrl.scheme();
  if (scheme == kBridgeScheme && pageUrl.hasHost() && pageUrl.hostname() == kBridgeHost) {
    return CallOrigin::local();
  }
  if (url::sameOrigin(pageUrl, applicationUrl_)) return CallOrigin::local();
  // The registry's lock is taken and released inside contains(); the policy lock is not held here.
  if (protocols.contains(scheme)) return CallOrigin::local();
  return CallOrigin::remote(pageUrl);
}

std::shared_ptr<const CommandGrants> CapabilityPolicy::lookupGrants(std::string_view command,
                                                                    const WebviewLabels& caller,
                                                                    const CallOrigin& origin) const {
  std::lock_guard policyLock(*lock_);
  // A deny grant wins on context alone: its label patterns are not consulted.
  if (auto denied = tables_.denied.find(command);
      denied != tables_.denied.end() && contextMatches(denied->second, origin)) {
    return nullptr;
  }
  auto allowed = tables_.allowed.find(command);
  if (allowed == tables_.allowed.end()) return nullptr;

  const CommandGrants& grants = allowed->second;
  auto found = std::make_shared<CommandGrants>();
  // The window label is read under the web view's own lock, nested inside the policy lock.
  caller.withWindowLabel([&](std::string_view windowLabel) {
    for (const CommandGrant& grant : grants) {
      if (grant.context.matches(origin) && grant.matchesLabels(windowLabel, caller.webviewLabel())) {
        found->push_back(grant);
      }
    }
  });
  if (found->empty()) return nullptr;
  return found;
}

Result<std::shared_ptr<const CommandGrants>> CapabilityPolicy::checkCall(
    std::string_view command, const WebviewLabels& caller, const url::Url& pageUrl,
    const CustomProtocolRegistry& protocols) const {
  CallOrigin origin = classifyOrigin(pageUrl, protocols);
  bool serviceCommand = command.starts_with(kServicePrefix);
  bool consulted = serviceCommand || !origin.isLocal() || tables_.hasOwnManifest;
  std::shared_ptr<const CommandGrants> grants = lookupGrants(command, caller, origin);
  if (!grants && consulted && command != kChannelFetchCommand) {
    return fail("Command " + std::string(command) + " not allowed by ACL");
  }
  if (!grants) {
    static const auto kNoGrants = std::make_shared<const CommandGrants>();
    return kNoGrants;
  }
  return grants;
}

std::vector<const ScopeRecord*> CapabilityPolicy::scopeRecordsOf(const CommandGrants& grants) const {
  std::lock_guard policyLock(*lock_);
  std::vector<const ScopeRecord*> records;
  for (const CommandGrant& grant : grants) {
    if (!grant.scopeId) continue;
    if (auto record = tables_.commandScopes.find(*grant.scopeId); record != tables_.commandScopes.end()) {
      records.push_back(&record->second);
    }
  }
  return records;
}

std::vector<const ScopeRecord*> CapabilityPolicy::globalScopeRecordOf(std::string_view service) const {
  std::lock_guard policyLock(*lock_);
  auto record = tables_.globalScopes.find(service);
  if (record == tables_.globalScopes.end()) return {};
  return {&record->second};
}

}  // namespace halvex::policy
