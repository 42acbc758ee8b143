#include "app/policy/capability_policy.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/policy/built_in_policy.h"
#include "app/policy/catalogue.h"
#include "halvex/build_settings.h"

namespace halvex::policy {
namespace {

constexpr const char* kHost = "work.halvex.test";

url::Url page(const std::string& text) {
  auto parsed = url::parse(text);
  EXPECT_TRUE(parsed.ok()) << text;
  return parsed.ok() ? *parsed : url::Url();
}

CapabilityPolicy builtIn(const char* host = kHost) {
  auto policy = buildCapabilityPolicy(host);
  EXPECT_TRUE(policy.ok()) << (policy.ok() ? "" : policy.error().message);
  return std::move(policy).value();
}

std::string refusal(const std::string& command) {
  return "Command " + command + " not allowed by ACL";
}

// The page-visible name of a catalogue command: "core:window" commands are "plugin:window|...".
std::string fullCommandName(const std::string& manifestKey, const std::string& command) {
  std::string service = manifestKey.starts_with("core:") ? manifestKey.substr(5) : manifestKey;
  return "plugin:" + service + "|" + command;
}

struct Caller {
  std::string url;
  bool local;
};

// Pages on the service's origin (any path, query or fragment, the default port written or not) and on the
// bridge's own protocol are local; every near miss is remote.
const std::vector<Caller>& callers() {
  static const std::vector<Caller> kCallers = {
      {"https://work.halvex.test/app", true},
      {"https://work.halvex.test/", true},
      {"https://work.halvex.test", true},
      {"https://work.halvex.test/app/inbox?folder=1#message-7", true},
      {"https://work.halvex.test/api/mail/connect/google", true},
      {"https://WORK.halvex.test:443/app?", true},
      {"https://user:secret@work.halvex.test/app#", true},
      {"bridge://localhost", true},
      {"bridge://localhost/index.html?x#y", true},
      {"http://work.halvex.test/app", false},
      {"http://work.halvex.test:443/app", false},
      {"https://work.halvex.test:8443/app", false},
      {"https://other.example/app", false},
      {"https://mail.work.halvex.test/app", false},
      {"https://work.halvex.test.evil.example/app", false},
      {"https://halvex.test/app", false},
      {"wss://work.halvex.test/app", false},
      {"bridge://localhost.evil", false},
      {"bridgex://localhost", false},
      {"unrelated-scheme://work.halvex.test/app", false},
      {"about:blank", false},
      {"data:text/html,hello", false},
  };
  return kCallers;
}

const std::vector<std::string>& windowLabels() {
  static const std::vector<std::string> kLabels = {"main", "Main", "main2", ""};
  return kLabels;
}

// Every command the page could name: all of the catalogue (services and the core families), the channel
// fetch, application commands without the prefix, and near misses of granted names.
std::vector<std::string> allCommands() {
  std::vector<std::string> commands;
  for (const auto& [key, manifest] : builtInCatalogue()) {
    for (const std::string& command : manifest.commands) commands.push_back(fullCommandName(key, command));
  }
  for (const char* extra : {"plugin:__BRIDGE_CHANNEL__|fetch", "greet", "", "notify", "plugin:notification",
                            "plugin:notification|", "plugin:notification|Notify",
                            "Plugin:notification|notify", "plugin:notification|notify ",
                            "plugin:halvex-push|subscribe", "plugin:updater|check", "plugin:dialog|ask"}) {
    commands.emplace_back(extra);
  }
  return commands;
}

// Every command the policy's tables grant, whatever they are (catalogue_test.cpp holds the shipped list).
std::set<std::string> grantedCommands(const CapabilityPolicy& policy) {
  std::set<std::string> granted;
  for (const auto& [command, grants] : policy.tables().allowed) granted.insert(command);
  return granted;
}

TEST(CapabilityPolicyMatrix, EveryCommandOriginAndWindowLabelGetsTheDecisionOfTheRules) {
  CapabilityPolicy policy = builtIn();
  const std::set<std::string> grantedByTables = grantedCommands(policy);
  ASSERT_FALSE(grantedByTables.empty());
  CustomProtocolRegistry protocols;
  std::vector<std::string> commands = allCommands();
  int checked = 0;
  int permitted = 0;
  for (const std::string& command : commands) {
    for (const Caller& caller : callers()) {
      url::Url pageUrl = page(caller.url);
      ASSERT_EQ(policy.classifyOrigin(pageUrl, protocols).isLocal(), caller.local) << caller.url;
      for (const std::string& label : windowLabels()) {
        // The web view has a label of its own, which no grant names: only the window's label may decide.
        WebviewLabels labels("content", label);
        auto result = policy.checkCall(command, labels, pageUrl, protocols);
        ++checked;

        bool granted = grantedByTables.contains(command) && caller.local && label == "main";
        bool passesWithoutGrants =
            command == kChannelFetchCommand || (!command.starts_with("plugin:") && caller.local);
        std::string where = command + " from " + caller.url + " in window \"" + label + "\"";
        if (!granted && !passesWithoutGrants) {
          ASSERT_FALSE(result.ok()) << where;
          EXPECT_EQ(result.error().message, refusal(command)) << where;
          continue;
        }
        ASSERT_TRUE(result.ok()) << where << ": " << result.error().message;
        ASSERT_NE(*result, nullptr) << where;
        ++permitted;
        if (passesWithoutGrants) {
          EXPECT_TRUE((*result)->empty()) << where;
          continue;
        }
        // Only the local grant: the remote ones never match a local call.
        ASSERT_EQ((*result)->size(), 1u) << where;
        const CommandGrant& grant = (*result)->front();
        EXPECT_TRUE(grant.context.isLocal()) << where;
        ASSERT_EQ(grant.windows.size(), 1u);
        EXPECT_EQ(grant.windows[0].text(), "main");
        EXPECT_TRUE(grant.webviews.empty());
        EXPECT_EQ(grant.scopeId,
                  command == "plugin:opener|open_url" ? std::optional<std::uint64_t>(1) : std::nullopt)
            << where;
      }
    }
  }
  EXPECT_GT(checked, 16000);
  // The granted commands and the channel fetch from 9 local callers in "main", the channel fetch from the
  // other callers and labels, and the 4 prefix-less commands from local callers in every window.
  EXPECT_EQ(permitted, static_cast<int>(grantedByTables.size()) * 9 + 22 * 4 + 4 * 9 * 4);
}

TEST(CapabilityPolicyGate, TheWorkspaceMayNotifyButNotListenToCoreEvents) {
  CapabilityPolicy policy = builtIn();
  CustomProtocolRegistry protocols;
  WebviewLabels main("main", "main");
  url::Url workspace = page("https://work.halvex.test/app");
  auto notify = policy.checkCall("plugin:notification|notify", main, workspace, protocols);
  ASSERT_TRUE(notify.ok());
  ASSERT_EQ((*notify)->size(), 1u);
  EXPECT_TRUE((*notify)->front().context.isLocal());
  auto listen = policy.checkCall("plugin:event|listen", main, workspace, protocols);
  ASSERT_FALSE(listen.ok());
  EXPECT_EQ(listen.error().message, "Command plugin:event|listen not allowed by ACL");
  // A command without the prefix passes locally (it is then dispatched or reported missing), not remotely.
  EXPECT_TRUE(policy.checkCall("greet", main, workspace, protocols).ok());
  EXPECT_FALSE(policy.checkCall("greet", main, page("https://other.example/"), protocols).ok());
}

TEST(CapabilityPolicyMatrix, AServiceHostWithAPortMakesOnlyThatPortLocal) {
  CapabilityPolicy policy = builtIn("127.0.0.1:8443");
  CustomProtocolRegistry protocols;
  WebviewLabels main("main", "main");
  const std::pair<const char*, bool> cases[] = {
      {"https://127.0.0.1:8443/app", true}, {"https://127.0.0.1:8443/x?y#z", true},
      {"https://127.0.0.1/app", false},     {"https://127.0.0.1:8444/app", false},
      {"http://127.0.0.1:8443/app", false}, {"https://localhost:8443/app", false},
  };
  for (const auto& [url, passes] : cases) {
    auto result = policy.checkCall("plugin:notification|notify", main, page(url), protocols);
    EXPECT_EQ(result.ok(), passes) << url;
  }
}

TEST(CapabilityPolicyTables, GiveEveryGrantedCommandTheSameThreeGrantsAndHoldOneScope) {
  CapabilityPolicy policy = builtIn();
  const PolicyTables& tables = policy.tables();
  ASSERT_FALSE(tables.allowed.empty());
  for (const auto& [command, grants] : tables.allowed) {
    ASSERT_EQ(grants.size(), 3u) << command;
    EXPECT_TRUE(grants[0].context.isLocal());
    EXPECT_EQ(grants[1].context.patternText(), "https://work.halvex.test");
    EXPECT_EQ(grants[2].context.patternText(), "https://work.halvex.test/*");
    for (const CommandGrant& grant : grants) {
      ASSERT_EQ(grant.windows.size(), 1u);
      EXPECT_EQ(grant.windows[0].text(), "main");
      EXPECT_TRUE(grant.webviews.empty());
      EXPECT_EQ(grant.scopeId.has_value(), command == "plugin:opener|open_url") << command;
    }
  }
  EXPECT_TRUE(tables.denied.empty());
  EXPECT_TRUE(tables.globalScopes.empty());
  EXPECT_FALSE(tables.hasOwnManifest);
  ASSERT_EQ(tables.commandScopes.size(), 1u);
  const ScopeRecord& scope = tables.commandScopes.at(1);
  EXPECT_EQ(Json(scope.allow), Json::parse(R"([{"url":"https://work.halvex.test/api/mail/connect/*"}])"));
  EXPECT_TRUE(scope.deny.empty());
  EXPECT_EQ(policy.applicationUrl().href(), "https://work.halvex.test/app");
}

TEST(CapabilityPolicyBuild, TheProgramsOwnServiceHostBuildsAndABrokenHostIsAnError) {
  EXPECT_TRUE(buildCapabilityPolicy(settings::kServiceHost).ok());
  for (const char* host : {"", "bad host", "work.halvex.test:99999", "exa[mple.com", "work.halvex.test/x",
                           "work.halvex.test?", "work.halvex.test#", "me@work.halvex.test", "/"}) {
    auto policy = buildCapabilityPolicy(host);
    ASSERT_FALSE(policy.ok()) << host;
    EXPECT_NE(policy.error().message.find("service host"), std::string::npos) << policy.error().message;
  }
}

struct UrlEntry {
  std::string url;
};

Result<UrlEntry> decodeUrlEntry(const Json& value) {
  if (!value.is_object() || !value.contains("url") || !value["url"].is_string()) {
    return fail("data did not match any variant of untagged enum EntryRaw");
  }
  return UrlEntry{value["url"].get<std::string>()};
}

TEST(CapabilityPolicyScope, OpenUrlPassesTheGateForAnyAddressAndCarriesOnlyTheMailConnectScope) {
  CapabilityPolicy policy = builtIn();
  CustomProtocolRegistry protocols;
  WebviewLabels main("main", "main");
  // The gate does not look at the arguments: a mail link passes here and is refused by the opener's scope.
  auto grants =
      policy.checkCall("plugin:opener|open_url", main, page("https://work.halvex.test/app"), protocols);
  ASSERT_TRUE(grants.ok());
  auto scope = policy.commandScope<UrlEntry>(**grants, decodeUrlEntry);
  ASSERT_TRUE(scope.ok()) << scope.error().message;
  ASSERT_EQ(scope->allow.size(), 1u);
  EXPECT_EQ(scope->allow[0].url, "https://work.halvex.test/api/mail/connect/*");
  EXPECT_TRUE(scope->deny.empty());

  auto global = policy.globalScope<UrlEntry>("opener", decodeUrlEntry);
  ASSERT_TRUE(global.ok());
  EXPECT_TRUE(global->allow.empty() && global->deny.empty());

  // Notification grants carry no scope.
  auto notify =
      policy.checkCall("plugin:notification|notify", main, page("https://work.halvex.test/app"), protocols);
  ASSERT_TRUE(notify.ok());
  auto none = policy.commandScope<UrlEntry>(**notify, decodeUrlEntry);
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->allow.empty() && none->deny.empty());
}

// A small policy of our own, to reach the branches the built-in tables leave unused.
CommandGrant grant(GrantContext context, const std::vector<std::string>& windows,
                   const std::vector<std::string>& webviews = {},
                   std::optional<std::uint64_t> scopeId = std::nullopt) {
  CommandGrant out;
  out.context = std::move(context);
  out.windows = *compileLabelPatterns(windows);
  out.webviews = *compileLabelPatterns(webviews);
  out.scopeId = scopeId;
  return out;
}

GrantContext remote(const char* pattern) {
  auto context = GrantContext::remote(pattern);
  EXPECT_TRUE(context.ok()) << pattern << ": " << (context.ok() ? "" : context.error().message);
  return std::move(context).value();
}

CapabilityPolicy custom(PolicyTables tables) {
  auto policy = CapabilityPolicy::create(page("https://work.halvex.test/app"), std::move(tables));
  EXPECT_TRUE(policy.ok());
  return std::move(policy).value();
}

TEST(CapabilityPolicyScope, ScopesOfAllGrantsAreDecodedAndConcatenatedInGrantOrder) {
  PolicyTables tables;
  tables.allowed["plugin:opener|open_url"] = {grant(GrantContext::local(), {"main"}, {}, 2),
                                              grant(GrantContext::local(), {"*"}, {}, std::nullopt),
                                              grant(GrantContext::local(), {"main"}, {}, 1)};
  tables.commandScopes[1] = {{Json{{"url", "b"}}}, {Json{{"url", "deny-b"}}}};
  tables.commandScopes[2] = {{Json{{"url", "a1"}}, Json{{"url", "a2"}}}, {}};
  tables.globalScopes["opener"] = {{Json{{"url", "g"}}}, {Json{{"url", "deny-g"}}}};
  CapabilityPolicy policy = custom(std::move(tables));
  auto grants =
      policy.lookupGrants("plugin:opener|open_url", WebviewLabels("main", "main"), CallOrigin::local());
  ASSERT_NE(grants, nullptr);
  ASSERT_EQ(grants->size(), 3u);

  auto scope = policy.commandScope<UrlEntry>(*grants, decodeUrlEntry);
  ASSERT_TRUE(scope.ok());
  std::vector<std::string> allow, deny;
  for (const auto& entry : scope->allow) allow.push_back(entry.url);
  for (const auto& entry : scope->deny) deny.push_back(entry.url);
  EXPECT_EQ(allow, (std::vector<std::string>{"a1", "a2", "b"}));
  EXPECT_EQ(deny, (std::vector<std::string>{"deny-b"}));

  auto global = policy.globalScope<UrlEntry>("opener", decodeUrlEntry);
  ASSERT_TRUE(global.ok());
  ASSERT_EQ(global->allow.size(), 1u);
  EXPECT_EQ(global->deny[0].url, "deny-g");
}

TEST(CapabilityPolicyScope, AValueTheHandlerCannotDecodeFailsTheScopeWithTheDecodersText) {
  PolicyTables tables;
  tables.allowed["plugin:opener|open_url"] = {grant(GrantContext::local(), {"main"}, {}, 1)};
  tables.commandScopes[1] = {{Json{{"url", "ok"}}, Json{{"path", "/tmp"}}}, {}};
  CapabilityPolicy policy = custom(std::move(tables));
  auto grants =
      policy.lookupGrants("plugin:opener|open_url", WebviewLabels("main", "main"), CallOrigin::local());
  ASSERT_NE(grants, nullptr);
  auto scope = policy.commandScope<UrlEntry>(*grants, decodeUrlEntry);
  ASSERT_FALSE(scope.ok());
  EXPECT_EQ(scope.error().message, "data did not match any variant of untagged enum EntryRaw");
}

TEST(CapabilityPolicyBuild, AGrantNamingAMissingScopeIsRefused) {
  PolicyTables tables;
  tables.allowed["plugin:opener|open_url"] = {grant(GrantContext::local(), {"main"}, {}, 7)};
  auto policy = CapabilityPolicy::create(page("https://work.halvex.test/app"), std::move(tables));
  ASSERT_FALSE(policy.ok());
  EXPECT_EQ(policy.error().message,
            "the grant of plugin:opener|open_url names scope 7, which does not exist");
}

TEST(CapabilityPolicyLookup, ADenyGrantWinsOnContextAloneWhateverItsLabels) {
  PolicyTables tables;
  tables.allowed["plugin:x|y"] = {grant(GrantContext::local(), {"main"})};
  tables.denied["plugin:x|y"] = {grant(GrantContext::local(), {"never-this-window"})};
  tables.allowed["plugin:x|z"] = {grant(GrantContext::local(), {"main"})};
  tables.denied["plugin:x|z"] = {grant(remote("https://other.example"), {"main"})};
  CapabilityPolicy policy = custom(std::move(tables));
  CustomProtocolRegistry protocols;
  WebviewLabels main("main", "main");
  url::Url local = page("https://work.halvex.test/app");
  auto denied = policy.checkCall("plugin:x|y", main, local, protocols);
  ASSERT_FALSE(denied.ok());
  EXPECT_EQ(denied.error().message, refusal("plugin:x|y"));
  // A remote deny grant does not touch a local call.
  EXPECT_TRUE(policy.checkCall("plugin:x|z", main, local, protocols).ok());
}

TEST(CapabilityPolicyLookup, RemoteGrantsMatchOnlyPagesTheirPatternCovers) {
  PolicyTables tables;
  tables.allowed["plugin:x|y"] = {grant(GrantContext::local(), {"main"}),
                                  grant(remote("https://partner.example"), {"main"}),
                                  grant(remote("https://partner.example/docs/*"), {"main"})};
  CapabilityPolicy policy = custom(std::move(tables));
  CustomProtocolRegistry protocols;
  WebviewLabels main("main", "main");
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"https://partner.example/", {"https://partner.example"}},
      {"https://partner.example/a/b?q=1#f", {"https://partner.example"}},
      {"https://partner.example/docs/x?y", {"https://partner.example", "https://partner.example/docs/*"}},
      {"https://partner.example:444/", {}},
      {"http://partner.example/", {}},
      {"https://sub.partner.example/", {}},
  };
  for (const auto& [url, expected] : cases) {
    auto result = policy.checkCall("plugin:x|y", main, page(url), protocols);
    if (expected.empty()) {
      EXPECT_FALSE(result.ok()) << url;
      continue;
    }
    ASSERT_TRUE(result.ok()) << url;
    std::vector<std::string> patterns;
    for (const CommandGrant& g : **result) patterns.push_back(g.context.patternText());
    EXPECT_EQ(patterns, expected) << url;
  }
}

TEST(CapabilityPolicyLookup, WebviewPatternsAndWindowGlobsWidenWhoMayCall) {
  PolicyTables tables;
  tables.allowed["plugin:x|y"] = {grant(GrantContext::local(), {}, {"side-*"})};
  tables.allowed["plugin:x|z"] = {grant(GrantContext::local(), {"tool-[0-9]", "pane?"})};
  CapabilityPolicy policy = custom(std::move(tables));
  auto allowed = [&](const char* command, const char* webview, const char* window) {
    return policy.lookupGrants(command, WebviewLabels(webview, window), CallOrigin::local()) != nullptr;
  };
  EXPECT_TRUE(allowed("plugin:x|y", "side-1", "anything"));
  EXPECT_FALSE(allowed("plugin:x|y", "main", "side-1"));
  EXPECT_TRUE(allowed("plugin:x|z", "w", "tool-7"));
  EXPECT_TRUE(allowed("plugin:x|z", "w", "pane2"));
  EXPECT_FALSE(allowed("plugin:x|z", "w", "tool-x"));
  EXPECT_FALSE(allowed("plugin:x|z", "tool-7", "w"));
}

TEST(CapabilityPolicyGate, ApplicationCommandsAreCheckedWhenTheApplicationHasItsOwnManifest) {
  PolicyTables tables;
  tables.hasOwnManifest = true;
  tables.allowed["greet"] = {grant(GrantContext::local(), {"main"})};
  CapabilityPolicy policy = custom(std::move(tables));
  CustomProtocolRegistry protocols;
  url::Url local = page("https://work.halvex.test/app");
  EXPECT_TRUE(policy.checkCall("greet", WebviewLabels("main", "main"), local, protocols).ok());
  auto other = policy.checkCall("wave", WebviewLabels("main", "main"), local, protocols);
  ASSERT_FALSE(other.ok());
  EXPECT_EQ(other.error().message, refusal("wave"));
  // The channel fetch still passes.
  EXPECT_TRUE(policy.checkCall(kChannelFetchCommand, WebviewLabels("x", "x"), local, protocols).ok());
}

TEST(CapabilityPolicyGate, PagesOnARegisteredCustomProtocolAreLocal) {
  CapabilityPolicy policy = builtIn();
  CustomProtocolRegistry protocols;
  WebviewLabels main("main", "main");
  url::Url appPage = page("halvex-app://local/index.html");
  EXPECT_FALSE(policy.classifyOrigin(appPage, protocols).isLocal());
  EXPECT_FALSE(policy.checkCall("plugin:notification|notify", main, appPage, protocols).ok());
  protocols.add("halvex-app");
  EXPECT_TRUE(policy.classifyOrigin(appPage, protocols).isLocal());
  EXPECT_TRUE(policy.checkCall("plugin:notification|notify", main, appPage, protocols).ok());
  EXPECT_FALSE(policy.classifyOrigin(page("other-app://local/"), protocols).isLocal());
}

TEST(CapabilityPolicyGate, TheCurrentWindowLabelDecidesEachCall) {
  CapabilityPolicy policy = builtIn();
  CustomProtocolRegistry protocols;
  url::Url local = page("https://work.halvex.test/app");
  WebviewLabels labels("main", "main");
  EXPECT_TRUE(policy.checkCall("plugin:notification|notify", labels, local, protocols).ok());
  labels.setWindowLabel("settings");
  EXPECT_FALSE(policy.checkCall("plugin:notification|notify", labels, local, protocols).ok());
  labels.setWindowLabel("main");
  EXPECT_TRUE(policy.checkCall("plugin:notification|notify", labels, local, protocols).ok());
}

// Checks, label moves and protocol registrations from several threads at once: every answer is one of the
// two consistent ones, and nothing deadlocks.
TEST(CapabilityPolicyGate, ConcurrentChecksLabelMovesAndRegistrationsStayConsistent) {
  CapabilityPolicy policy = builtIn();
  CustomProtocolRegistry protocols;
  WebviewLabels labels("main", "main");
  std::atomic<bool> stop{false};
  std::thread mover([&] {
    for (int i = 0; i < 2000; ++i) {
      labels.setWindowLabel(i % 2 ? "main" : "other");
      protocols.add("scheme" + std::to_string(i));
    }
    stop = true;
  });
  std::vector<std::thread> checkers;
  std::atomic<int> inconsistent{0};
  for (int t = 0; t < 3; ++t) {
    checkers.emplace_back([&] {
      url::Url local = page("https://work.halvex.test/app");
      while (!stop) {
        auto result = policy.checkCall("plugin:notification|notify", labels, local, protocols);
        if (result.ok() && (*result)->size() != 1) ++inconsistent;
        if (!result.ok() && result.error().message != refusal("plugin:notification|notify")) ++inconsistent;
      }
    });
  }
  mover.join();
  for (auto& checker : checkers) checker.join();
  EXPECT_EQ(inconsistent, 0);
}

}  // namespace
}  // namespace halvex::policy
