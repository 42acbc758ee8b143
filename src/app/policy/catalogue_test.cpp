#include "app/policy/catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/policy/built_in_policy.h"
#include "services/registry/shipped_services.h"

namespace halvex::policy {
namespace {

// Spells a command the way its permission names do: "open_url" becomes "open-url". It works on its
// own copy and does not call services::allowPermission, so the tests do not take the expected
// names from the code that produces them.
std::string hyphenated(std::string text) {
  for (char& c : text) {
    if (c == '_') c = '-';
  }
  return text;
}

TEST(Catalogue, EveryCommandHasAnAllowAndADenyPermissionForExactlyItself) {
  // The range-for keeps the returned map alive for the whole loop, so key and manifest stay valid.
  for (const auto& [key, manifest] : builtInCatalogue()) {
    for (const std::string& command : manifest.commands) {
      auto allow = manifest.permissions.find("allow-" + hyphenated(command));
      auto deny = manifest.permissions.find("deny-" + hyphenated(command));
      ASSERT_NE(allow, manifest.permissions.end()) << key << " " << command;
      ASSERT_NE(deny, manifest.permissions.end()) << key << " " << command;
      EXPECT_EQ(allow->second.identifier, allow->first);
      EXPECT_EQ(allow->second.allowedCommands, std::vector<std::string>{command});
      EXPECT_TRUE(allow->second.deniedCommands.empty());
      EXPECT_EQ(deny->second.deniedCommands, std::vector<std::string>{command});
      EXPECT_TRUE(deny->second.allowedCommands.empty());
      EXPECT_FALSE(allow->second.scope || deny->second.scope);
    }
  }
}

TEST(Catalogue, DefaultGroupsNameOnlyPermissionsThatExist) {
  Catalogue catalogue = builtInCatalogue();
  for (const auto& [key, manifest] : catalogue) {
    if (!manifest.defaultGroup) continue;
    EXPECT_EQ(manifest.defaultGroup->identifier, "default");
    EXPECT_FALSE(manifest.defaultGroup->members.empty()) << key;
    for (const std::string& member : manifest.defaultGroup->members) {
      // The last colon is the one to split at: "core:path:default" gives "core:path" and
      // "default", whereas the first would give "core". A name without a colon is looked up in the
      // same manifest.
      auto colon = member.rfind(':');
      if (colon == std::string::npos) {
        EXPECT_TRUE(manifest.permissions.count(member)) << key << " names missing " << member;
      } else {
        // A full identifier: another manifest's default group.
        std::string otherKey = member.substr(0, colon);
        ASSERT_TRUE(catalogue.count(otherKey)) << member;
        EXPECT_EQ(member.substr(colon + 1), "default");
        // The other manifest existing is not enough: its group must be there too, which is the
        // condition catalogueOf tests before it adds a family to "core".
        EXPECT_TRUE(catalogue.at(otherKey).defaultGroup) << member;
      }
    }
  }
}

// Records made up for the derivation: a core family, an application service with a stand-in and a scope
// permission, a service by name only, and a second record of one name, which replaces the first.
std::vector<services::ServiceRecord> madeUpRecords() {
  // The position in the vector is the registration order, and the tests below rely on it: the
  // second "mail" has to come after the first, and last of all, so that one test can drop it with
  // pop_back.
  std::vector<services::ServiceRecord> records(5);
  records[0].name = "clock";
  records[0].permissions = {.commands = {{"tick_tock", services::refusedBecause("-")}},
                            .defaultGroup = std::vector<std::string>{"allow-tick-tock"},
                            .standIns = {},
                            .scopePermissions = {},
                            .core = true};
  records[1].name = "mail";
  records[1].permissions = {.commands = {{"send", services::grantedBecause("-")}},
                            .defaultGroup = std::nullopt,
                            .standIns = {{"allow-post", "send"}},
                            .scopePermissions = {{"allow-any-address", {Json{{"to", "*"}}}}}};
  records[2].name = "bare";
  // A core family with a command but no default group, so it gets a manifest but no place in the
  // "core" group.
  records[3].name = "quiet";
  records[3].permissions.core = true;
  records[3].permissions.commands = {{"hush", services::refusedBecause("-")}};
  // Shares nothing with the first "mail" but the name, so anything left over from that one would
  // show.
  records[4].name = "mail";
  records[4].permissions.commands = {{"fetch", services::refusedBecause("-")}};
  return records;
}

TEST(CatalogueOf, DerivesEachManifestFromItsRecord) {
  const Catalogue catalogue = catalogueOf(madeUpRecords());
  std::vector<std::string> keys;
  for (const auto& [key, manifest] : catalogue) keys.push_back(key);
  // Five records make four manifests, as both "mail" records share a key; "core" and "core:tray"
  // are added without a record. The map sorts its keys, so this is not registration order.
  EXPECT_EQ(keys,
            (std::vector<std::string>{"bare", "core", "core:clock", "core:quiet", "core:tray", "mail"}));

  const PermissionManifest& clock = catalogue.at("core:clock");
  EXPECT_EQ(clock.commands, std::vector<std::string>{"tick_tock"});
  EXPECT_EQ(clock.permissions.at("allow-tick-tock").allowedCommands, std::vector<std::string>{"tick_tock"});
  EXPECT_EQ(clock.permissions.at("deny-tick-tock").deniedCommands, std::vector<std::string>{"tick_tock"});
  ASSERT_TRUE(clock.defaultGroup);
  EXPECT_EQ(clock.defaultGroup->members, std::vector<std::string>{"allow-tick-tock"});

  // The later "mail" record replaced the earlier one, stand-in and scope permission included.
  const PermissionManifest& mail = catalogue.at("mail");
  EXPECT_EQ(mail.commands, std::vector<std::string>{"fetch"});
  // The pair for "fetch" and nothing else; merging the two records would give seven.
  EXPECT_EQ(mail.permissions.size(), 2u);
  EXPECT_FALSE(mail.defaultGroup);

  const PermissionManifest& bare = catalogue.at("bare");
  EXPECT_TRUE(bare.commands.empty());
  EXPECT_TRUE(bare.permissions.empty());
  EXPECT_FALSE(bare.defaultGroup);
}

TEST(CatalogueOf, TheCoreGroupNamesTheCoreFamiliesWithADefaultGroupInOrderAndTheTrayLast) {
  const Catalogue catalogue = catalogueOf(madeUpRecords());
  const PermissionManifest& core = catalogue.at("core");
  EXPECT_TRUE(core.commands.empty());
  ASSERT_TRUE(core.defaultGroup);
  // "core:quiet" is absent for want of a default group, "bare" and "mail" because they are not
  // core.
  EXPECT_EQ(core.defaultGroup->members,
            (std::vector<std::string>{"core:clock:default", "core:tray:default"}));
}

TEST(CatalogueOf, StandInsAllowAnotherCommandAndScopePermissionsCarryOnlyTheirScope) {
  std::vector<services::ServiceRecord> records = madeUpRecords();
  // Removes the second "mail", which would otherwise replace the record under test.
  records.pop_back();
  // Held by value: catalogueOf returns a temporary that is gone after this statement, so a
  // reference into it would dangle.
  const PermissionManifest mail = catalogueOf(records).at("mail");
  EXPECT_EQ(mail.permissions.at("allow-post").allowedCommands, std::vector<std::string>{"send"});
  EXPECT_EQ(mail.permissions.at("deny-post").deniedCommands, std::vector<std::string>{"send"});
  const Permission& any = mail.permissions.at("allow-any-address");
  EXPECT_TRUE(any.allowedCommands.empty() && any.deniedCommands.empty());
  ASSERT_TRUE(any.scope);
  // The vector of values becomes a JSON array, and nlohmann reads the braces {{"to", "*"}} in the
  // record as an object with one key.
  EXPECT_EQ(Json(any.scope->allow), Json::parse(R"([{"to":"*"}])"));
  EXPECT_FALSE(mail.permissions.count("deny-any-address"));
  // The pair for "send", the pair for "post" and the single scope permission: 2 + 2 + 1.
  EXPECT_EQ(mail.permissions.size(), 5u);
}

// The grant table holds exactly the commands whose rows say they are granted, each narrowed to the scope
// its row names: that scope's one entry, an address of the workspace's origin.
TEST(Catalogue, TheGrantedCommandsAreThoseTheServicesRowsGrant) {
  std::map<std::string, std::optional<Json>> fromRows;
  for (const services::ServiceRecord& record : services::shippedServices()) {
    for (const services::CommandPermission& command : record.permissions.commands) {
      if (!command.builtIn.granted) continue;
      std::optional<Json> entry;
      if (const auto& scope = command.builtIn.scope) {
        entry = Json{{std::string(scope->key), "https://work.halvex.test" + std::string(scope->path)}};
      }
      fromRows["plugin:" + record.name + "|" + std::string(command.command)] = entry;
    }
  }
  auto policy = buildCapabilityPolicy("work.halvex.test");
  ASSERT_TRUE(policy.ok()) << policy.error().message;
  std::map<std::string, std::optional<Json>> granted;
  for (const auto& [command, grants] : policy->tables().allowed) {
    ASSERT_FALSE(grants.empty()) << command;
    std::optional<Json> entry;
    if (const auto id = grants.front().scopeId) {
      const auto& scopes = policy->tables().commandScopes;
      ASSERT_TRUE(scopes.contains(*id)) << command;
      ASSERT_EQ(scopes.at(*id).allow.size(), 1u) << command;
      entry = Json(scopes.at(*id).allow.front());
    }
    granted[command] = entry;
  }
  EXPECT_EQ(granted, fromRows);
}

// Appends "  {label}: word word ...", wrapped before 100 columns with the next lines indented further.
void appendWords(std::string& out, std::string_view label, const std::vector<std::string>& words) {
  // The text so far is held in line and moved to out only when the next word does not fit, so a
  // word is never split.
  std::string line = "  " + std::string(label) + ":";
  for (const std::string& word : words) {
    // The 1 is the space before the word. A line of exactly 100 characters is kept: 90 + 1 + 9
    // fits, 90 + 1 + 10 starts a new line.
    if (line.size() + 1 + word.size() > 100) {
      out += line + "\n";
      line = "   ";
    }
    line += " " + word;
  }
  // The last line is still pending after the loop. With no words the label alone would be written,
  // which is why the caller skips an empty command list.
  out += line + "\n";
}

// The surface as shipped, a text file that the page library's test reads too.
std::string shippedSurface() {
  std::ifstream file(HALVEX_SOURCE_DIR "/src/app/policy/shipped_surface.txt", std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// "  {key}: {type}", with "?" after an optional key and what its absence means.
std::string argumentLine(const ipc::ArgSpec& arg) {
  std::string line = "  " + std::string(arg.key) + (arg.required ? "" : "?") + ": " + std::string(arg.type);
  if (!arg.required) line += ", absent: " + std::string(arg.whenAbsent);
  return line + "\n";
}

// The permission surface this program ships: the services in registration order, and those with a module
// of the page library in the order the page holds the modules, by name (windows_test.cpp and the page
// library scenario hold the page to this line); every manifest with its commands in order, its default group,
// and its permissions besides the "allow-" and "deny-" pair of each command; then every command the
// built-in policy grants the workspace's pages; then every command of a service's rows by the name the page
// calls it, with the arguments it takes. A change here changes what a page may be allowed or must send: make
// it on purpose.
TEST(ShippedSurface, IsExactlyThis) {
  std::vector<std::string> registered;
  std::vector<std::string> modules;
  for (const services::ServiceRecord& record : services::shippedServices()) {
    registered.push_back(record.name);
    if (record.pageModule) modules.push_back(record.name);
  }
  std::ranges::sort(modules);
  std::string surface = "services\n";
  appendWords(surface, "registered in order", registered);
  appendWords(surface, "page modules in order", modules);
  const Catalogue catalogue = builtInCatalogue();
  for (const auto& [key, manifest] : catalogue) {
    surface += key + "\n";
    if (!manifest.commands.empty()) appendWords(surface, "commands", manifest.commands);
    if (manifest.defaultGroup) appendWords(surface, "default", manifest.defaultGroup->members);
    std::set<std::string> pairs;
    for (const std::string& command : manifest.commands) {
      pairs.insert("allow-" + hyphenated(command));
      pairs.insert("deny-" + hyphenated(command));
    }
    for (const auto& [name, permission] : manifest.permissions) {
      if (pairs.contains(name)) continue;
      surface += "  also: " + name;
      for (const std::string& command : permission.allowedCommands) surface += " allows " + command;
      for (const std::string& command : permission.deniedCommands) surface += " denies " + command;
      if (permission.scope) surface += " scope " + Json(permission.scope->allow).dump();
      surface += "\n";
    }
  }
  auto policy = buildCapabilityPolicy("work.halvex.test");
  ASSERT_TRUE(policy.ok()) << policy.error().message;
  for (const auto& [command, grants] : policy->tables().allowed) {
    surface += "granted " + command;
    if (grants.front().scopeId) surface += " within scope " + std::to_string(*grants.front().scopeId);
    surface += "\n";
  }
  std::map<std::string, std::string> arguments;
  for (const services::ServiceRecord& record : services::shippedServices()) {
    for (const services::CommandPermission& command : record.permissions.commands) {
      std::string& lines = arguments["plugin:" + record.name + "|" + std::string(command.command)];
      for (const ipc::ArgSpec& arg : command.args) lines += argumentLine(arg);
    }
  }
  surface += "arguments\n";
  for (const auto& [command, lines] : arguments) surface += command + "\n" + lines;
  EXPECT_EQ(surface, shippedSurface());
}

}  // namespace
}  // namespace halvex::policy
