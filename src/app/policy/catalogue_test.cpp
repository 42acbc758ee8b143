/*
 * Holds the derived catalogue against three things: its own rules, made-up records with known
 * results, and a full text of what the program ships. The first two tests walk builtInCatalogue
 * and check each command's pair and each group's members. The CatalogueOf tests feed madeUpRecords
 * through catalogueOf, so they do not depend on the shipped services. The last two tests bring in
 * buildCapabilityPolicy, one comparing its grants with the service rows and the other printing
 * catalogue and grants as text to compare with kShippedSurface.
 */
#include "app/policy/catalogue.h"

#include <gtest/gtest.h>

#include <cstdint>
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
// its row names.
TEST(Catalogue, TheGrantedCommandsAreThoseTheServicesRowsGrant) {
  // Keyed as the policy's table is: "plugin:", the service's name without any "core:" prefix, a
  // bar and the command, such as "plugin:opener|open_url". The value is the scope's id, or nothing
  // for a grant without a scope.
  std::map<std::string, std::optional<std::uint64_t>> fromRows;
  for (const services::ServiceRecord& record : services::shippedServices()) {
    for (const services::CommandPermission& command : record.permissions.commands) {
      if (command.builtIn.granted) {
        fromRows["plugin:" + record.name + "|" + std::string(command.command)] = command.builtIn.scopeId;
      }
    }
  }
  auto policy = buildCapabilityPolicy("work.halvex.test");
  ASSERT_TRUE(policy.ok()) << policy.error().message;
  std::map<std::string, std::optional<std::uint64_t>> granted;
  for (const auto& [command, grants] : policy->tables().allowed) {
    ASSERT_FALSE(grants.empty()) << command;
    granted[command] = grants.front().scopeId;
  }
  // Map equality covers both directions: a granted row the table lacks, a table entry no row
  // grants, and a scope that differs or is present on one side only.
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

// clang-format off
constexpr std::string_view kShippedSurface = R"(core
  default: core:path:default core:event:default core:window:default core:webview:default
    core:app:default core:image:default core:resources:default core:menu:default core:tray:default
core:app
  commands: app_hide app_show bundle_type default_window_icon exit fetch_data_store_identifiers
    identifier name register_listener remove_data_store remove_listener set_app_theme
    set_dock_visibility supports_multiple_windows bridge_version version
  default: allow-version allow-name allow-bridge-version allow-identifier allow-bundle-type
    allow-register-listener allow-remove-listener allow-supports-multiple-windows
core:event
  commands: emit emit_to listen unlisten
  default: allow-listen allow-unlisten allow-emit allow-emit-to
core:image
  commands: from_bytes from_path new rgba size
  default: allow-new allow-from-bytes allow-from-path allow-rgba allow-size
core:menu
  commands: append create_default get insert is_checked is_enabled items new popup prepend remove
    remove_at set_accelerator set_as_app_menu set_as_help_menu_for_nsapp set_as_window_menu
    set_as_windows_menu_for_nsapp set_checked set_enabled set_icon set_text text
  default: allow-new allow-append allow-prepend allow-insert allow-remove allow-remove-at
    allow-items allow-get allow-popup allow-create-default allow-set-as-app-menu
    allow-set-as-window-menu allow-text allow-set-text allow-is-enabled allow-set-enabled
    allow-set-accelerator allow-set-as-windows-menu-for-nsapp allow-set-as-help-menu-for-nsapp
    allow-is-checked allow-set-checked allow-set-icon
core:path
  commands: basename dirname extname is_absolute join normalize resolve resolve_directory
  default: allow-resolve-directory allow-resolve allow-normalize allow-join allow-dirname
    allow-extname allow-basename allow-is-absolute
core:resources
  commands: close
  default: allow-close
core:tray
  commands: get_by_id new remove_by_id set_icon set_icon_as_template set_icon_with_as_template
    set_menu set_show_menu_on_left_click set_temp_dir_path set_title set_tooltip set_visible
  default: allow-new allow-get-by-id allow-remove-by-id allow-set-icon allow-set-menu
    allow-set-tooltip allow-set-title allow-set-visible allow-set-temp-dir-path
    allow-set-icon-as-template allow-set-icon-with-as-template allow-set-show-menu-on-left-click
core:webview
  commands: clear_all_browsing_data create_webview create_webview_window get_all_webviews
    internal_toggle_devtools print reparent set_webview_auto_resize set_webview_background_color
    set_webview_focus set_webview_position set_webview_size set_webview_zoom webview_close
    webview_hide webview_position webview_show webview_size
  default: allow-get-all-webviews allow-webview-position allow-webview-size
    allow-internal-toggle-devtools
core:window
  commands: activity_name available_monitors center close create current_monitor cursor_position
    destroy get_all_windows hide inner_position inner_size internal_toggle_maximize is_always_on_top
    is_closable is_decorated is_enabled is_focused is_fullscreen is_maximizable is_maximized
    is_minimizable is_minimized is_resizable is_visible maximize minimize monitor_from_point
    outer_position outer_size primary_monitor request_user_attention scale_factor scene_identifier
    set_always_on_bottom set_always_on_top set_background_color set_badge_count set_badge_label
    set_closable set_content_protected set_cursor_grab set_cursor_icon set_cursor_position
    set_cursor_visible set_decorations set_effects set_enabled set_focus set_focusable
    set_fullscreen set_fullscreen_on_monitor set_icon set_ignore_cursor_events set_max_size
    set_maximizable set_min_size set_minimizable set_overlay_icon set_position set_progress_bar
    set_resizable set_shadow set_simple_fullscreen set_size set_size_constraints set_skip_taskbar
    set_theme set_title set_title_bar_style set_visible_on_all_workspaces show start_dragging
    start_resize_dragging theme title toggle_maximize unmaximize unminimize
  default: allow-get-all-windows allow-scale-factor allow-inner-position allow-outer-position
    allow-inner-size allow-outer-size allow-is-fullscreen allow-is-minimized allow-is-maximized
    allow-is-focused allow-is-decorated allow-is-resizable allow-is-maximizable allow-is-minimizable
    allow-is-closable allow-is-visible allow-is-enabled allow-title allow-current-monitor
    allow-primary-monitor allow-monitor-from-point allow-available-monitors allow-cursor-position
    allow-theme allow-is-always-on-top allow-activity-name allow-scene-identifier
    allow-internal-toggle-maximize
dialog
  commands: message open save
  default: allow-message allow-save allow-open
  also: allow-ask allows message
  also: allow-confirm allows message
  also: deny-ask denies message
  also: deny-confirm denies message
halvex-lock
halvex-push
notification
  commands: is_permission_granted request_permission notify register_action_types register_listener
    cancel get_pending remove_active get_active check_permissions show batch list_channels
    delete_channel create_channel permission_state
  default: allow-is-permission-granted allow-request-permission allow-notify
    allow-register-action-types allow-register-listener allow-cancel allow-get-pending
    allow-remove-active allow-get-active allow-check-permissions allow-show allow-batch
    allow-list-channels allow-delete-channel allow-create-channel allow-permission-state
opener
  commands: open_path open_url reveal_item_in_dir
  default: allow-open-url allow-reveal-item-in-dir allow-default-urls
  also: allow-default-urls scope [{"url":"mailto:*"},{"url":"tel:*"},{"url":"http://*"},{"url":"https://*"}]
updater
  commands: check download download_and_install install
  default: allow-check allow-download allow-install allow-download-and-install
granted plugin:notification|batch
granted plugin:notification|cancel
granted plugin:notification|check_permissions
granted plugin:notification|create_channel
granted plugin:notification|delete_channel
granted plugin:notification|get_active
granted plugin:notification|get_pending
granted plugin:notification|is_permission_granted
granted plugin:notification|list_channels
granted plugin:notification|notify
granted plugin:notification|permission_state
granted plugin:notification|register_action_types
granted plugin:notification|register_listener
granted plugin:notification|remove_active
granted plugin:notification|request_permission
granted plugin:notification|show
granted plugin:opener|open_url within scope 1
)";
// clang-format on

// The permission surface this program ships: every manifest with its commands in order, its default group,
// and its permissions besides the "allow-" and "deny-" pair of each command; then every command the
// built-in policy grants the workspace's pages. A change here changes what a page may be allowed: make it on
// purpose.
TEST(ShippedSurface, IsExactlyThis) {
  // Collects the text in the layout of kShippedSurface. Manifests follow the map's sorted keys,
  // while commands and group members keep their own order, so reordering either changes the text.
  std::string surface;
  const Catalogue catalogue = builtInCatalogue();
  for (const auto& [key, manifest] : catalogue) {
    // Written even when nothing follows, so a service without commands or group still shows as a
    // bare key, as "halvex-lock" does.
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
      // Only allow values are printed; fromRecord fills no others. dump() without arguments writes
      // compact JSON on one line.
      if (permission.scope) surface += " scope " + Json(permission.scope->allow).dump();
      surface += "\n";
    }
  }
  auto policy = buildCapabilityPolicy("work.halvex.test");
  ASSERT_TRUE(policy.ok()) << policy.error().message;
  for (const auto& [command, grants] : policy->tables().allowed) {
    surface += "granted " + command;
    // The condition tests for presence, so a scope with id 0 would be printed as well.
    if (grants.front().scopeId) surface += " within scope " + std::to_string(*grants.front().scopeId);
    surface += "\n";
  }
  // Compared as one string, down to the last newline. A new command needs its word under
  // "commands" and, if its service names it in the default group, its permission there too.
  EXPECT_EQ(surface, kShippedSurface);
}

}  // namespace
}  // namespace halvex::policy
