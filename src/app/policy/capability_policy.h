// The capability policy: for every command call from a page, whether the page may make it, and the scope
// entries that further limit what a permitted command may do.
//
// Built once (see built_in_policy.h), then only read. Every call on it may come from any thread.
//
// Locks, in the only order they are ever taken:
// - classifyOrigin() takes the custom-protocol registry's lock and releases it before it returns; it never
//   holds it together with the policy lock.
// - lookupGrants() (and so checkCall()) holds the policy lock for the lookup; while holding it, it reads the
//   calling web view's window label under that web view's label lock (WebviewLabels), taken after the
//   policy lock and released before it. The matching grants are copied out before the policy lock is
//   released.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app/policy/catalogue.h"
#include "app/policy/custom_protocols.h"
#include "app/policy/grant.h"
#include "app/policy/webview_labels.h"
#include "base/result.h"
#include "url/url.h"

namespace halvex::policy {

// The full command name of the channel-data fetch; it passes the gate from any page.
inline constexpr std::string_view kChannelFetchCommand = "plugin:__BRIDGE_CHANNEL__|fetch";

using GrantTable = std::map<std::string, CommandGrants, std::less<>>;  // ordered by full command name

struct PolicyTables {
  Catalogue catalogue;                                           // documentation; never read by a check
  GrantTable allowed;                                            // full command name -> grants, in order
  GrantTable denied;                                             // matched on context alone
  std::map<std::uint64_t, ScopeRecord> commandScopes;            // scope id -> record
  std::map<std::string, ScopeRecord, std::less<>> globalScopes;  // service name -> record
  bool hasOwnManifest = false;  // whether the application defines commands with permissions of its own
};

// Decoded scope entries handed to a command handler: deny entries are applied first, then allow entries.
template <class Entry>
struct ScopeEntries {
  std::vector<Entry> allow;
  std::vector<Entry> deny;
};

class CapabilityPolicy {
 public:
  // `applicationUrl` is the page address whose origin counts as local. Fails when a grant names a scope id
  // that has no record.
  static Result<CapabilityPolicy> create(url::Url applicationUrl, PolicyTables tables);

  // Local when the page is on the bridge's own protocol ("bridge://localhost"), on the application URL's
  // origin (same scheme, host and port, whatever the path, query or fragment), or on a scheme with a
  // registered custom protocol; remote otherwise, carrying the page URL.
  CallOrigin classifyOrigin(const url::Url& pageUrl, const CustomProtocolRegistry& protocols) const;

  // The grants that permit `command` for this caller and origin, in table order; null when none does.
  // A denied-table grant whose context matches the origin makes the result null whatever the labels.
  std::shared_ptr<const CommandGrants> lookupGrants(std::string_view command, const WebviewLabels& caller,
                                                    const CallOrigin& origin) const;

  // The gate the dispatcher calls before it routes a call. `command` is the full command name as the page
  // sent it, `pageUrl` the URL of the page that sent it (as the engine reports it, never from the payload).
  // Permitted: the grants that travel with the call to its handler (never null; empty when the call passes
  // without any). Refused: an Error whose text the page receives, "Command {command} not allowed by ACL";
  // the handler must then not run.
  Result<std::shared_ptr<const CommandGrants>> checkCall(std::string_view command,
                                                         const WebviewLabels& caller, const url::Url& pageUrl,
                                                         const CustomProtocolRegistry& protocols) const;

  // The scope of a permitted call: for each grant with a scope id, in grant order, the record's allow and
  // deny values, each decoded with `decode` (callable as Result<Entry>(const Json&)), concatenated. The first
  // value that does not decode fails the whole scope with the decoder's error.
  template <class Entry, class Decode>
  Result<ScopeEntries<Entry>> commandScope(const CommandGrants& grants, Decode&& decode) const {
    return decodeRecords<Entry>(scopeRecordsOf(grants), decode);
  }

  // The same for the scope that applies to every command of `service`, if it has one (empty otherwise).
  template <class Entry, class Decode>
  Result<ScopeEntries<Entry>> globalScope(std::string_view service, Decode&& decode) const {
    return decodeRecords<Entry>(globalScopeRecordOf(service), decode);
  }

  const url::Url& applicationUrl() const { return applicationUrl_; }
  // The tables as built; they never change.
  const PolicyTables& tables() const { return tables_; }

 private:
  CapabilityPolicy(url::Url applicationUrl, PolicyTables tables);

  std::vector<const ScopeRecord*> scopeRecordsOf(const CommandGrants& grants) const;
  std::vector<const ScopeRecord*> globalScopeRecordOf(std::string_view service) const;

  template <class Entry, class Decode>
  static Result<ScopeEntries<Entry>> decodeRecords(const std::vector<const ScopeRecord*>& records,
                                                   Decode& decode) {
    ScopeEntries<Entry> out;
    for (const ScopeRecord* record : records) {
      for (const auto& [values, into] : {std::pair{&record->allow, &out.allow}, {&record->deny, &out.deny}}) {
        for (const Json& value : *values) {
          Result<Entry> entry = decode(value);
          if (!entry) return entry.error();
          into->push_back(std::move(*entry));
        }
      }
    }
    return out;
  }

  url::Url applicationUrl_;
  PolicyTables tables_;
  // Behind a pointer so that the policy can be moved into the application context after it is built.
  std::unique_ptr<std::mutex> lock_;
};

}  // namespace halvex::policy
