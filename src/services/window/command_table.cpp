#include "services/window/command_table.h"

namespace halvex::window {

using services::argument;
using services::optionalArgument;
using services::refusedBecause;

// The window belongs to the shell: the workspace neither moves, resizes nor closes it.
constexpr std::string_view kShellOnly = "the shell alone manages its window";

// Rows without a handler are commands this host does not offer (monitors, cursors, effects, badges, icons,
// window creation, dragging): the page is answered "Command {name} not found".
// clang-format off
const services::CommandRows<CommandState>& commandRows() {
  static const services::CommandRows<CommandState> kRows = {
    {.name = "activity_name", .args = {optionalArgument("label", "string", "the calling window")}, .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "available_monitors", .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "center", .args = {optionalArgument("label", "string", "the calling window")}, .handler = centerCommand, .builtIn = refusedBecause(kShellOnly)},
    {.name = "close", .args = {optionalArgument("label", "string", "the calling window")}, .handler = actionCommand<Action::RequestClose>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "create", .args = {argument("options", "window options")}, .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "current_monitor", .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "cursor_position", .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "destroy", .args = {optionalArgument("label", "string", "the calling window")}, .handler = actionCommand<Action::Destroy>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "get_all_windows", .handler = getAllWindows, .builtIn = refusedBecause(kShellOnly)},
    {.name = "hide", .args = {optionalArgument("label", "string", "the calling window")}, .handler = actionCommand<Action::Hide>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "inner_position", .args = {optionalArgument("label", "string", "the calling window")}, .handler = innerPositionCommand, .builtIn = refusedBecause(kShellOnly)},
    {.name = "inner_size", .args = {optionalArgument("label", "string", "the calling window")}, .handler = innerSizeCommand, .builtIn = refusedBecause(kShellOnly)},
    {.name = "internal_toggle_maximize", .args = {optionalArgument("label", "string", "the calling window")}, .handler = actionCommand<Action::ToggleMaximize>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "is_always_on_top", .args = {optionalArgument("label", "string", "the calling window")}, .handler = isCommand<State::AlwaysOnTop>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "is_closable", .args = {optionalArgument("label", "string", "the calling window")}, .handler = isCommand<State::Closable>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "is_decorated", .args = {optionalArgument("label", "string", "the calling window")}, .handler = isCommand<State::Decorated>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "is_enabled", .args = {optionalArgument("label", "string", "the calling window")}, .handler = isCommand<State::Enabled>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "is_focused", .args = {optionalArgument("label", "string", "the calling window")}, .handler = isCommand<State::Focused>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "is_fullscreen", .args = {optionalArgument("label", "string", "the calling window")}, .handler = isCommand<State::Fullscreen>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "is_maximizable", .args = {optionalArgument("label", "string", "the calling window")}, .handler = isCommand<State::Maximizable>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "is_maximized", .args = {optionalArgument("label", "string", "the calling window")}, .handler = isCommand<State::Maximized>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "is_minimizable", .args = {optionalArgument("label", "string", "the calling window")}, .handler = isCommand<State::Minimizable>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "is_minimized", .args = {optionalArgument("label", "string", "the calling window")}, .handler = isCommand<State::Minimized>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "is_resizable", .args = {optionalArgument("label", "string", "the calling window")}, .handler = isCommand<State::Resizable>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "is_visible", .args = {optionalArgument("label", "string", "the calling window")}, .handler = isCommand<State::Visible>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "maximize", .args = {optionalArgument("label", "string", "the calling window")}, .handler = actionCommand<Action::Maximize>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "minimize", .args = {optionalArgument("label", "string", "the calling window")}, .handler = actionCommand<Action::Minimize>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "monitor_from_point", .args = {argument("x", "f64"), argument("y", "f64")}, .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "outer_position", .args = {optionalArgument("label", "string", "the calling window")}, .handler = outerPositionCommand, .builtIn = refusedBecause(kShellOnly)},
    {.name = "outer_size", .args = {optionalArgument("label", "string", "the calling window")}, .handler = outerSizeCommand, .builtIn = refusedBecause(kShellOnly)},
    {.name = "primary_monitor", .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "request_user_attention", .args = {optionalArgument("label", "string", "the calling window"), argument("value", "attention type or null")}, .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "scale_factor", .args = {optionalArgument("label", "string", "the calling window")}, .handler = scaleFactorCommand, .builtIn = refusedBecause(kShellOnly)},
    {.name = "scene_identifier", .args = {optionalArgument("label", "string", "the calling window")}, .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_always_on_bottom", .args = {optionalArgument("label", "string", "the calling window"), argument("value", "boolean")}, .handler = setCommand<Setting::AlwaysOnBottom>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_always_on_top", .args = {optionalArgument("label", "string", "the calling window"), argument("value", "boolean")}, .handler = setCommand<Setting::AlwaysOnTop>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_background_color", .args = {optionalArgument("label", "string", "the calling window"), argument("value", "colour or null")}, .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_badge_count", .args = {optionalArgument("label", "string", "the calling window"), argument("value", "i64 or null")}, .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_badge_label", .args = {optionalArgument("label", "string", "the calling window"), argument("value", "string or null")}, .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_closable", .args = {optionalArgument("label", "string", "the calling window"), argument("value", "boolean")}, .handler = setCommand<Setting::Closable>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_content_protected", .args = {optionalArgument("label", "string", "the calling window"), argument("value", "boolean")}, .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_cursor_grab", .args = {optionalArgument("label", "string", "the calling window"), argument("value", "boolean")}, .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_cursor_icon", .args = {optionalArgument("label", "string", "the calling window"), argument("value", "cursor icon")}, .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_cursor_position", .args = {optionalArgument("label", "string", "the calling window"), argument("value", "position")}, .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_cursor_visible", .args = {optionalArgument("label", "string", "the calling window"), argument("value", "boolean")}, .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_decorations", .args = {optionalArgument("label", "string", "the calling window"), argument("value", "boolean")}, .handler = setCommand<Setting::Decorations>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_effects", .args = {optionalArgument("label", "string", "the calling window"), argument("value", "effects or null")}, .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_enabled", .args = {optionalArgument("label", "string", "the calling window"), argument("value", "boolean")}, .handler = setCommand<Setting::Enabled>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_focus", .args = {optionalArgument("label", "string", "the calling window")}, .handler = actionCommand<Action::Focus>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_focusable", .args = {optionalArgument("label", "string", "the calling window"), argument("value", "boolean")}, .handler = setCommand<Setting::Focusable>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_fullscreen", .args = {optionalArgument("label", "string", "the calling window"), argument("value", "boolean")}, .handler = setCommand<Setting::Fullscreen>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_fullscreen_on_monitor", .args = {optionalArgument("label", "string", "the calling window"), argument("value", "monitor")}, .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_icon", .args = {optionalArgument("label", "string", "the calling window"), argument("value", "image")}, .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_ignore_cursor_events", .args = {optionalArgument("label", "string", "the calling window"), argument("value", "boolean")}, .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_max_size", .args = {optionalArgument("label", "string", "the calling window"), argument("value", "size or null")}, .handler = setMaxSizeCommand, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_maximizable", .args = {optionalArgument("label", "string", "the calling window"), argument("value", "boolean")}, .handler = setCommand<Setting::Maximizable>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_min_size", .args = {optionalArgument("label", "string", "the calling window"), argument("value", "size or null")}, .handler = setMinSizeCommand, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_minimizable", .args = {optionalArgument("label", "string", "the calling window"), argument("value", "boolean")}, .handler = setCommand<Setting::Minimizable>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_overlay_icon", .args = {optionalArgument("label", "string", "the calling window"), optionalArgument("value", "image", "no overlay")}, .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_position", .args = {optionalArgument("label", "string", "the calling window"), argument("value", "position")}, .handler = setPositionCommand, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_progress_bar", .args = {optionalArgument("label", "string", "the calling window"), argument("value", "progress state")}, .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_resizable", .args = {optionalArgument("label", "string", "the calling window"), argument("value", "boolean")}, .handler = setCommand<Setting::Resizable>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_shadow", .args = {optionalArgument("label", "string", "the calling window"), argument("value", "boolean")}, .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_simple_fullscreen", .args = {optionalArgument("label", "string", "the calling window"), argument("value", "boolean")}, .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_size", .args = {optionalArgument("label", "string", "the calling window"), argument("value", "size")}, .handler = setSizeCommand, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_size_constraints", .args = {optionalArgument("label", "string", "the calling window"), argument("value", "size constraints")}, .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_skip_taskbar", .args = {optionalArgument("label", "string", "the calling window"), argument("value", "boolean")}, .handler = setCommand<Setting::SkipTaskbar>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_theme", .args = {optionalArgument("label", "string", "the calling window"), argument("value", "theme or null")}, .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_title", .args = {optionalArgument("label", "string", "the calling window"), argument("value", "string")}, .handler = setTitleCommand, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_title_bar_style", .args = {optionalArgument("label", "string", "the calling window"), argument("value", "title bar style")}, .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_visible_on_all_workspaces", .args = {optionalArgument("label", "string", "the calling window"), argument("value", "boolean")}, .handler = setCommand<Setting::VisibleOnAllWorkspaces>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "show", .args = {optionalArgument("label", "string", "the calling window")}, .handler = actionCommand<Action::Show>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "start_dragging", .args = {optionalArgument("label", "string", "the calling window")}, .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "start_resize_dragging", .args = {optionalArgument("label", "string", "the calling window"), argument("value", "resize direction")}, .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "theme", .args = {optionalArgument("label", "string", "the calling window")}, .handler = themeCommand, .builtIn = refusedBecause(kShellOnly)},
    {.name = "title", .args = {optionalArgument("label", "string", "the calling window")}, .handler = titleCommand, .builtIn = refusedBecause(kShellOnly)},
    {.name = "toggle_maximize", .args = {optionalArgument("label", "string", "the calling window")}, .handler = actionCommand<Action::ToggleMaximize>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "unmaximize", .args = {optionalArgument("label", "string", "the calling window")}, .handler = actionCommand<Action::Unmaximize>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "unminimize", .args = {optionalArgument("label", "string", "the calling window")}, .handler = actionCommand<Action::Unminimize>, .builtIn = refusedBecause(kShellOnly)},
  };
  return kRows;
}
// clang-format on

services::ServicePermissions permissions() {
  return {
      .commands = services::commandPermissions(commandRows()),
      .defaultGroup = std::vector<std::string>{"allow-get-all-windows",    "allow-scale-factor",
                                               "allow-inner-position",     "allow-outer-position",
                                               "allow-inner-size",         "allow-outer-size",
                                               "allow-is-fullscreen",      "allow-is-minimized",
                                               "allow-is-maximized",       "allow-is-focused",
                                               "allow-is-decorated",       "allow-is-resizable",
                                               "allow-is-maximizable",     "allow-is-minimizable",
                                               "allow-is-closable",        "allow-is-visible",
                                               "allow-is-enabled",         "allow-title",
                                               "allow-current-monitor",    "allow-primary-monitor",
                                               "allow-monitor-from-point", "allow-available-monitors",
                                               "allow-cursor-position",    "allow-theme",
                                               "allow-is-always-on-top",   "allow-activity-name",
                                               "allow-scene-identifier",   "allow-internal-toggle-maximize"},
      .standIns = {},
      .scopePermissions = {},
      .core = true};
}

}  // namespace halvex::window
