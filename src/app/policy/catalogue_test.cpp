#include "app/policy/catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>

#include "app/policy/built_in_policy.h"

namespace halvex::policy {
namespace {

std::string hyphenated(std::string text) {
  for (char& c : text) {
    if (c == '_') c = '-';
  }
  return text;
}

TEST(Catalogue, HoldsEveryManifestWithItsCommandCount) {
  const std::map<std::string, std::size_t> expected = {
      {"core", 0},          {"core:app", 16},    {"core:event", 4},     {"core:image", 5},
      {"core:menu", 22},    {"core:path", 8},    {"core:resources", 1}, {"core:tray", 12},
      {"core:webview", 18}, {"core:window", 79}, {"dialog", 3},         {"notification", 16},
      {"opener", 3},        {"halvex-lock", 0},  {"halvex-push", 0},    {"updater", 4},
  };
  Catalogue catalogue = builtInCatalogue();
  ASSERT_EQ(catalogue.size(), expected.size());
  for (const auto& [key, count] : expected) {
    ASSERT_TRUE(catalogue.count(key)) << key;
    const PermissionManifest& manifest = catalogue.at(key);
    EXPECT_EQ(manifest.key, key);
    EXPECT_EQ(manifest.commands.size(), count) << key;
    std::set<std::string> unique(manifest.commands.begin(), manifest.commands.end());
    EXPECT_EQ(unique.size(), count) << key << " lists a command twice";
  }
}

TEST(Catalogue, EveryCommandHasAnAllowAndADenyPermissionForExactlyItself) {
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
  const std::map<std::string, std::size_t> groupSizes = {
      {"core", 9},      {"core:app", 8},       {"core:event", 4}, {"core:image", 5},   {"core:menu", 22},
      {"core:path", 8}, {"core:resources", 1}, {"core:tray", 12}, {"core:webview", 4}, {"core:window", 28},
      {"dialog", 3},    {"notification", 16},  {"opener", 3},     {"updater", 4},
  };
  for (const auto& [key, manifest] : catalogue) {
    if (!groupSizes.contains(key)) {
      EXPECT_FALSE(manifest.defaultGroup) << key;
      continue;
    }
    ASSERT_TRUE(manifest.defaultGroup) << key;
    EXPECT_EQ(manifest.defaultGroup->identifier, "default");
    EXPECT_EQ(manifest.defaultGroup->members.size(), groupSizes.at(key)) << key;
    for (const std::string& member : manifest.defaultGroup->members) {
      auto colon = member.rfind(':');
      if (colon == std::string::npos) {
        EXPECT_TRUE(manifest.permissions.count(member)) << key << " names missing " << member;
      } else {
        // A full identifier: another manifest's default group.
        std::string otherKey = member.substr(0, colon);
        ASSERT_TRUE(catalogue.count(otherKey)) << member;
        EXPECT_EQ(member.substr(colon + 1), "default");
        EXPECT_TRUE(catalogue.at(otherKey).defaultGroup) << member;
      }
    }
  }
}

TEST(Catalogue, NotedExceptionsAreCarriedAsData) {
  Catalogue catalogue = builtInCatalogue();
  const PermissionManifest& dialog = catalogue.at("dialog");
  for (const char* standIn : {"ask", "confirm"}) {
    EXPECT_EQ(dialog.permissions.at(std::string("allow-") + standIn).allowedCommands,
              std::vector<std::string>{"message"});
    EXPECT_EQ(dialog.permissions.at(std::string("deny-") + standIn).deniedCommands,
              std::vector<std::string>{"message"});
  }
  EXPECT_EQ(dialog.permissions.size(), 10u);

  const PermissionManifest& opener = catalogue.at("opener");
  const Permission& defaultUrls = opener.permissions.at("allow-default-urls");
  EXPECT_TRUE(defaultUrls.allowedCommands.empty());
  EXPECT_TRUE(defaultUrls.deniedCommands.empty());
  ASSERT_TRUE(defaultUrls.scope);
  EXPECT_EQ(Json(defaultUrls.scope->allow),
            Json::parse(R"([{"url":"mailto:*"},{"url":"tel:*"},{"url":"http://*"},{"url":"https://*"}])"));
  EXPECT_TRUE(defaultUrls.scope->deny.empty());
  EXPECT_FALSE(opener.permissions.count("deny-default-urls"));
}

// The service manifests are derived from the services' command tables; these are the shipped lists.
TEST(Catalogue, TheManifestsDerivedFromTheServiceCommandTablesAreTheShippedOnes) {
  struct Expected {
    std::string key;
    std::vector<std::string> commands;  // sorted
    std::optional<std::vector<std::string>> defaultGroup;
    std::vector<std::string> extraPermissions;  // besides allow- and deny- of each command
  };
  const std::vector<std::string> notificationGroup = {"allow-is-permission-granted",
                                                      "allow-request-permission",
                                                      "allow-notify",
                                                      "allow-register-action-types",
                                                      "allow-register-listener",
                                                      "allow-cancel",
                                                      "allow-get-pending",
                                                      "allow-remove-active",
                                                      "allow-get-active",
                                                      "allow-check-permissions",
                                                      "allow-show",
                                                      "allow-batch",
                                                      "allow-list-channels",
                                                      "allow-delete-channel",
                                                      "allow-create-channel",
                                                      "allow-permission-state"};
  const std::vector<Expected> expected = {
      {"dialog",
       {"message", "open", "save"},
       {{"allow-message", "allow-save", "allow-open"}},
       {"allow-ask", "deny-ask", "allow-confirm", "deny-confirm"}},
      {"notification",
       {"batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active",
        "get_pending", "is_permission_granted", "list_channels", "notify", "permission_state",
        "register_action_types", "register_listener", "remove_active", "request_permission", "show"},
       notificationGroup,
       {}},
      {"opener",
       {"open_path", "open_url", "reveal_item_in_dir"},
       {{"allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"}},
       {"allow-default-urls"}},
      {"updater",
       {"check", "download", "download_and_install", "install"},
       {{"allow-check", "allow-download", "allow-install", "allow-download-and-install"}},
       {}},
      {"halvex-lock", {}, std::nullopt, {}},
      {"halvex-push", {}, std::nullopt, {}},
  };
  const Catalogue catalogue = builtInCatalogue();
  for (const Expected& want : expected) {
    ASSERT_TRUE(catalogue.count(want.key)) << want.key;
    const PermissionManifest& manifest = catalogue.at(want.key);
    std::vector<std::string> commands = manifest.commands;
    std::sort(commands.begin(), commands.end());
    EXPECT_EQ(commands, want.commands) << want.key;
    ASSERT_EQ(manifest.defaultGroup.has_value(), want.defaultGroup.has_value()) << want.key;
    if (want.defaultGroup) {
      EXPECT_EQ(manifest.defaultGroup->members, *want.defaultGroup) << want.key;
    }
    std::set<std::string> permissions(want.extraPermissions.begin(), want.extraPermissions.end());
    for (const std::string& command : want.commands) {
      permissions.insert("allow-" + hyphenated(command));
      permissions.insert("deny-" + hyphenated(command));
    }
    std::set<std::string> derived;
    for (const auto& [name, permission] : manifest.permissions) derived.insert(name);
    EXPECT_EQ(derived, permissions) << want.key;
  }
}

// The grant table is what notification:default and opener:allow-open-url resolve to.
TEST(Catalogue, TheGrantedCommandsAreExactlyThoseOfTheTwoGrantedPermissions) {
  Catalogue catalogue = builtInCatalogue();
  std::set<std::string> fromCatalogue;
  const PermissionManifest& notification = catalogue.at("notification");
  for (const std::string& member : notification.defaultGroup->members) {
    for (const std::string& command : notification.permissions.at(member).allowedCommands) {
      fromCatalogue.insert("plugin:notification|" + command);
    }
  }
  for (const std::string& command : catalogue.at("opener").permissions.at("allow-open-url").allowedCommands) {
    fromCatalogue.insert("plugin:opener|" + command);
  }
  auto policy = buildCapabilityPolicy("work.halvex.test");
  ASSERT_TRUE(policy.ok()) << policy.error().message;
  std::set<std::string> granted;
  for (const auto& [command, grants] : policy->tables().allowed) granted.insert(command);
  EXPECT_EQ(granted, fromCatalogue);
  EXPECT_EQ(granted.size(), 17u);
}

}  // namespace
}  // namespace halvex::policy
