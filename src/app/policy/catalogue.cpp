#include "app/policy/catalogue.h"

#include <string_view>
#include <utility>

#include "services/dialog/command_table.h"
#include "services/notification/command_table.h"
#include "services/opener/command_table.h"
#include "services/updater/command_table.h"

namespace halvex::policy {
namespace {

using Names = std::vector<std::string_view>;

// One manifest without a service folder. Every command gets an "allow-" and a "deny-" permission named
// after it (underscores written as hyphens).
struct ManifestRow {
  std::string_view key;
  Names commands;
  std::optional<Names> defaultGroup;  // permission names, or full identifiers of other manifests
};

// clang-format off
const std::vector<ManifestRow>& rows() {
  static const std::vector<ManifestRow> kRows = {
    {"core", {},
     Names{"core:path:default", "core:event:default", "core:window:default", "core:webview:default",
           "core:app:default", "core:image:default", "core:resources:default", "core:menu:default",
           "core:tray:default"}},

    {"core:app",
     {"app_hide", "app_show", "bundle_type", "default_window_icon", "exit", "fetch_data_store_identifiers",
      "identifier", "name", "register_listener", "remove_data_store", "remove_listener", "set_app_theme",
      "set_dock_visibility", "supports_multiple_windows", "bridge_version", "version"},
     Names{"allow-version", "allow-name", "allow-bridge-version", "allow-identifier", "allow-bundle-type",
           "allow-register-listener", "allow-remove-listener", "allow-supports-multiple-windows"}},

    {"core:event", {"emit", "emit_to", "listen", "unlisten"},
     Names{"allow-listen", "allow-unlisten", "allow-emit", "allow-emit-to"}},

    {"core:image", {"from_bytes", "from_path", "new", "rgba", "size"},
     Names{"allow-new", "allow-from-bytes", "allow-from-path", "allow-rgba", "allow-size"}},

    {"core:menu",
     {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup",
      "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp",
      "set_as_window_menu", "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon",
      "set_text", "text"},
     Names{"allow-new", "allow-append", "allow-prepend", "allow-insert", "allow-remove", "allow-remove-at",
           "allow-items", "allow-get", "allow-popup", "allow-create-default", "allow-set-as-app-menu",
           "allow-set-as-window-menu", "allow-text", "allow-set-text", "allow-is-enabled",
           "allow-set-enabled",
           "allow-set-accelerator", "allow-set-as-windows-menu-for-nsapp", "allow-set-as-help-menu-for-nsapp",
           "allow-is-checked", "allow-set-checked", "allow-set-icon"}},

    {"core:path",
     {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"},
     Names{"allow-resolve-directory", "allow-resolve", "allow-normalize", "allow-join", "allow-dirname",
           "allow-extname", "allow-basename", "allow-is-absolute"}},

    {"core:resources", {"close"}, Names{"allow-close"}},

    {"core:tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template",
      "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
      "set_visible"},
     Names{"allow-new", "allow-get-by-id", "allow-remove-by-id", "allow-set-icon", "allow-set-menu",
           "allow-set-tooltip", "allow-set-title", "allow-set-visible", "allow-set-temp-dir-path",
           "allow-set-icon-as-template", "allow-set-icon-with-as-template",
           "allow-set-show-menu-on-left-click"}},

    {"core:webview",
     {"clear_all_browsing_data", "create_webview", "create_webview_window", "get_all_webviews",
      "internal_toggle_devtools", "print", "reparent", "set_webview_auto_resize",
      "set_webview_background_color", "set_webview_focus", "set_webview_position", "set_webview_size",
      "set_webview_zoom", "webview_close", "webview_hide", "webview_position", "webview_show",
      "webview_size"},
     Names{"allow-get-all-webviews", "allow-webview-position", "allow-webview-size",
           "allow-internal-toggle-devtools"}},

    {"core:window",
     {"activity_name", "available_monitors", "center", "close", "create", "current_monitor",
      "cursor_position", "destroy", "get_all_windows", "hide", "inner_position", "inner_size",
      "internal_toggle_maximize", "is_always_on_top", "is_closable", "is_decorated", "is_enabled",
      "is_focused", "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable", "is_minimized",
      "is_resizable", "is_visible", "maximize", "minimize", "monitor_from_point", "outer_position",
      "outer_size", "primary_monitor", "request_user_attention", "scale_factor", "scene_identifier",
      "set_always_on_bottom", "set_always_on_top", "set_background_color", "set_badge_count",
      "set_badge_label", "set_closable", "set_content_protected", "set_cursor_grab", "set_cursor_icon",
      "set_cursor_position", "set_cursor_visible", "set_decorations", "set_effects", "set_enabled",
      "set_focus", "set_focusable", "set_fullscreen", "set_fullscreen_on_monitor", "set_icon",
      "set_ignore_cursor_events", "set_max_size", "set_maximizable", "set_min_size", "set_minimizable",
      "set_overlay_icon", "set_position", "set_progress_bar", "set_resizable", "set_shadow",
      "set_simple_fullscreen", "set_size", "set_size_constraints", "set_skip_taskbar", "set_theme",
      "set_title", "set_title_bar_style", "set_visible_on_all_workspaces", "show", "start_dragging",
      "start_resize_dragging", "theme", "title", "toggle_maximize", "unmaximize", "unminimize"},
     Names{"allow-get-all-windows", "allow-scale-factor", "allow-inner-position", "allow-outer-position",
           "allow-inner-size", "allow-outer-size", "allow-is-fullscreen", "allow-is-minimized",
           "allow-is-maximized", "allow-is-focused", "allow-is-decorated", "allow-is-resizable",
           "allow-is-maximizable", "allow-is-minimizable", "allow-is-closable", "allow-is-visible",
           "allow-is-enabled", "allow-title", "allow-current-monitor", "allow-primary-monitor",
           "allow-monitor-from-point", "allow-available-monitors", "allow-cursor-position", "allow-theme",
           "allow-is-always-on-top", "allow-activity-name", "allow-scene-identifier",
           "allow-internal-toggle-maximize"}},

    // The two application services that exist by name only.
    {"halvex-lock", {}, std::nullopt},
    {"halvex-push", {}, std::nullopt},
  };
  return kRows;
}
// clang-format on

std::string hyphenated(std::string_view command) {
  std::string out(command);
  for (char& c : out) {
    if (c == '_') c = '-';
  }
  return out;
}

// The permission named `allow` allows `command`; its "deny-" twin denies it.
void addPair(PermissionManifest& manifest, const std::string& allow, std::string_view command) {
  constexpr std::string_view kAllow = "allow-";
  std::string deny = "deny-" + allow.substr(allow.starts_with(kAllow) ? kAllow.size() : 0);
  manifest.permissions[allow] = Permission{allow, {std::string(command)}, {}, std::nullopt};
  manifest.permissions[deny] = Permission{deny, {}, {std::string(command)}, std::nullopt};
}

PermissionManifest fromService(const services::ServicePermissions& service) {
  PermissionManifest manifest;
  manifest.key = std::string(service.service);
  for (const services::CommandPermission& command : service.commands) {
    manifest.commands.emplace_back(command.command);
    addPair(manifest, std::string(command.permission), command.command);
  }
  for (const services::StandInPermission& standIn : service.standIns) {
    addPair(manifest, std::string(standIn.permission), standIn.command);
  }
  for (const services::ScopePermission& scoped : service.scopePermissions) {
    Permission permission{std::string(scoped.permission), {}, {}, ScopeRecord{}};
    permission.scope->allow = scoped.allow;
    manifest.permissions.emplace(permission.identifier, std::move(permission));
  }
  if (service.defaultGroup) {
    manifest.defaultGroup =
        PermissionGroup{"default", {service.defaultGroup->begin(), service.defaultGroup->end()}};
  }
  return manifest;
}

}  // namespace

std::vector<services::ServicePermissions> servicePermissions() {
  return {dialog::permissions(), notification::permissions(), opener::permissions(), updater::permissions()};
}

Catalogue builtInCatalogue() {
  Catalogue catalogue;
  for (const ManifestRow& row : rows()) {
    PermissionManifest manifest;
    manifest.key = std::string(row.key);
    for (std::string_view command : row.commands) {
      manifest.commands.emplace_back(command);
      addPair(manifest, "allow-" + hyphenated(command), command);
    }
    if (row.defaultGroup) {
      manifest.defaultGroup =
          PermissionGroup{"default", {row.defaultGroup->begin(), row.defaultGroup->end()}};
    }
    catalogue.emplace(manifest.key, std::move(manifest));
  }
  for (const services::ServicePermissions& service : servicePermissions()) {
    PermissionManifest manifest = fromService(service);
    catalogue.emplace(manifest.key, std::move(manifest));
  }
  return catalogue;
}

}  // namespace halvex::policy
