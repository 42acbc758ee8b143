#include "services/window/command_table.h"

namespace halvex::window {

using services::refusedBecause;

// The window belongs to the shell: the workspace neither moves, resizes nor closes it.
constexpr std::string_view kShellOnly = "the shell alone manages its window";

// Rows without a handler are commands this host does not offer (monitors, cursors, effects, badges, icons,
// window creation, dragging): the page is answered "Command {name} not found".
// clang-format off
const services::CommandRows<CommandState>& commandRows() {
  static const services::CommandRows<CommandState> kRows = {
    {.name = "activity_name", .argumentKeys = {}, .handler = nullptr, .permission = "allow-activity-name", .builtIn = refusedBecause(kShellOnly)},
    {.name = "available_monitors", .argumentKeys = {}, .handler = nullptr, .permission = "allow-available-monitors", .builtIn = refusedBecause(kShellOnly)},
    {.name = "center", .argumentKeys = {"label"}, .handler = centerCommand, .permission = "allow-center", .builtIn = refusedBecause(kShellOnly)},
    {.name = "close", .argumentKeys = {"label"}, .handler = actionCommand<Action::RequestClose>, .permission = "allow-close", .builtIn = refusedBecause(kShellOnly)},
    {.name = "create", .argumentKeys = {}, .handler = nullptr, .permission = "allow-create", .builtIn = refusedBecause(kShellOnly)},
    {.name = "current_monitor", .argumentKeys = {}, .handler = nullptr, .permission = "allow-current-monitor", .builtIn = refusedBecause(kShellOnly)},
    {.name = "cursor_position", .argumentKeys = {}, .handler = nullptr, .permission = "allow-cursor-position", .builtIn = refusedBecause(kShellOnly)},
    {.name = "destroy", .argumentKeys = {"label"}, .handler = actionCommand<Action::Destroy>, .permission = "allow-destroy", .builtIn = refusedBecause(kShellOnly)},
    {.name = "get_all_windows", .argumentKeys = {}, .handler = getAllWindows, .permission = "allow-get-all-windows", .builtIn = refusedBecause(kShellOnly)},
    {.name = "hide", .argumentKeys = {"label"}, .handler = actionCommand<Action::Hide>, .permission = "allow-hide", .builtIn = refusedBecause(kShellOnly)},
    {.name = "inner_position", .argumentKeys = {"label"}, .handler = innerPositionCommand, .permission = "allow-inner-position", .builtIn = refusedBecause(kShellOnly)},
    {.name = "inner_size", .argumentKeys = {"label"}, .handler = innerSizeCommand, .permission = "allow-inner-size", .builtIn = refusedBecause(kShellOnly)},
    {.name = "internal_toggle_maximize", .argumentKeys = {"label"}, .handler = actionCommand<Action::ToggleMaximize>, .permission = "allow-internal-toggle-maximize", .builtIn = refusedBecause(kShellOnly)},
    {.name = "is_always_on_top", .argumentKeys = {"label"}, .handler = isCommand<State::AlwaysOnTop>, .permission = "allow-is-always-on-top", .builtIn = refusedBecause(kShellOnly)},
    {.name = "is_closable", .argumentKeys = {"label"}, .handler = isCommand<State::Closable>, .permission = "allow-is-closable", .builtIn = refusedBecause(kShellOnly)},
    {.name = "is_decorated", .argumentKeys = {"label"}, .handler = isCommand<State::Decorated>, .permission = "allow-is-decorated", .builtIn = refusedBecause(kShellOnly)},
    {.name = "is_enabled", .argumentKeys = {"label"}, .handler = isCommand<State::Enabled>, .permission = "allow-is-enabled", .builtIn = refusedBecause(kShellOnly)},
    {.name = "is_focused", .argumentKeys = {"label"}, .handler = isCommand<State::Focused>, .permission = "allow-is-focused", .builtIn = refusedBecause(kShellOnly)},
    {.name = "is_fullscreen", .argumentKeys = {"label"}, .handler = isCommand<State::Fullscreen>, .permission = "allow-is-fullscreen", .builtIn = refusedBecause(kShellOnly)},
    {.name = "is_maximizable", .argumentKeys = {"label"}, .handler = isCommand<State::Maximizable>, .permission = "allow-is-maximizable", .builtIn = refusedBecause(kShellOnly)},
    {.name = "is_maximized", .argumentKeys = {"label"}, .handler = isCommand<State::Maximized>, .permission = "allow-is-maximized", .builtIn = refusedBecause(kShellOnly)},
    {.name = "is_minimizable", .argumentKeys = {"label"}, .handler = isCommand<State::Minimizable>, .permission = "allow-is-minimizable", .builtIn = refusedBecause(kShellOnly)},
    {.name = "is_minimized", .argumentKeys = {"label"}, .handler = isCommand<State::Minimized>, .permission = "allow-is-minimized", .builtIn = refusedBecause(kShellOnly)},
    {.name = "is_resizable", .argumentKeys = {"label"}, .handler = isCommand<State::Resizable>, .permission = "allow-is-resizable", .builtIn = refusedBecause(kShellOnly)},
    {.name = "is_visible", .argumentKeys = {"label"}, .handler = isCommand<State::Visible>, .permission = "allow-is-visible", .builtIn = refusedBecause(kShellOnly)},
    {.name = "maximize", .argumentKeys = {"label"}, .handler = actionCommand<Action::Maximize>, .permission = "allow-maximize", .builtIn = refusedBecause(kShellOnly)},
    {.name = "minimize", .argumentKeys = {"label"}, .handler = actionCommand<Action::Minimize>, .permission = "allow-minimize", .builtIn = refusedBecause(kShellOnly)},
    {.name = "monitor_from_point", .argumentKeys = {}, .handler = nullptr, .permission = "allow-monitor-from-point", .builtIn = refusedBecause(kShellOnly)},
    {.name = "outer_position", .argumentKeys = {"label"}, .handler = outerPositionCommand, .permission = "allow-outer-position", .builtIn = refusedBecause(kShellOnly)},
    {.name = "outer_size", .argumentKeys = {"label"}, .handler = outerSizeCommand, .permission = "allow-outer-size", .builtIn = refusedBecause(kShellOnly)},
    {.name = "primary_monitor", .argumentKeys = {}, .handler = nullptr, .permission = "allow-primary-monitor", .builtIn = refusedBecause(kShellOnly)},
    {.name = "request_user_attention", .argumentKeys = {}, .handler = nullptr, .permission = "allow-request-user-attention", .builtIn = refusedBecause(kShellOnly)},
    {.name = "scale_factor", .argumentKeys = {"label"}, .handler = scaleFactorCommand, .permission = "allow-scale-factor", .builtIn = refusedBecause(kShellOnly)},
    {.name = "scene_identifier", .argumentKeys = {}, .handler = nullptr, .permission = "allow-scene-identifier", .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_always_on_bottom", .argumentKeys = {"label", "value"}, .handler = setCommand<Setting::AlwaysOnBottom>, .permission = "allow-set-always-on-bottom", .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_always_on_top", .argumentKeys = {"label", "value"}, .handler = setCommand<Setting::AlwaysOnTop>, .permission = "allow-set-always-on-top", .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_background_color", .argumentKeys = {}, .handler = nullptr, .permission = "allow-set-background-color", .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_badge_count", .argumentKeys = {}, .handler = nullptr, .permission = "allow-set-badge-count", .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_badge_label", .argumentKeys = {}, .handler = nullptr, .permission = "allow-set-badge-label", .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_closable", .argumentKeys = {"label", "value"}, .handler = setCommand<Setting::Closable>, .permission = "allow-set-closable", .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_content_protected", .argumentKeys = {}, .handler = nullptr, .permission = "allow-set-content-protected", .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_cursor_grab", .argumentKeys = {}, .handler = nullptr, .permission = "allow-set-cursor-grab", .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_cursor_icon", .argumentKeys = {}, .handler = nullptr, .permission = "allow-set-cursor-icon", .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_cursor_position", .argumentKeys = {}, .handler = nullptr, .permission = "allow-set-cursor-position", .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_cursor_visible", .argumentKeys = {}, .handler = nullptr, .permission = "allow-set-cursor-visible", .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_decorations", .argumentKeys = {"label", "value"}, .handler = setCommand<Setting::Decorations>, .permission = "allow-set-decorations", .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_effects", .argumentKeys = {}, .handler = nullptr, .permission = "allow-set-effects", .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_enabled", .argumentKeys = {"label", "value"}, .handler = setCommand<Setting::Enabled>, .permission = "allow-set-enabled", .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_focus", .argumentKeys = {"label"}, .handler = actionCommand<Action::Focus>, .permission = "allow-set-focus", .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_focusable", .argumentKeys = {"label", "value"}, .handler = setCommand<Setting::Focusable>, .permission = "allow-set-focusable", .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_fullscreen", .argumentKeys = {"label", "value"}, .handler = setCommand<Setting::Fullscreen>, .permission = "allow-set-fullscreen", .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_fullscreen_on_monitor", .argumentKeys = {}, .handler = nullptr, .permission = "allow-set-fullscreen-on-monitor", .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_icon", .argumentKeys = {}, .handler = nullptr, .permission = "allow-set-icon", .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_ignore_cursor_events", .argumentKeys = {}, .handler = nullptr, .permission = "allow-set-ignore-cursor-events", .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_max_size", .argumentKeys = {"label", "value"}, .handler = setMaxSizeCommand, .permission = "allow-set-max-size", .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_maximizable", .argumentKeys = {"label", "value"}, .handler = setCommand<Setting::Maximizable>, .permission = "allow-set-maximizable", .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_min_size", .argumentKeys = {"label", "value"}, .handler = setMinSizeCommand, .permission = "allow-set-min-size", .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_minimizable", .argumentKeys = {"label", "value"}, .handler = setCommand<Setting::Minimizable>, .permission = "allow-set-minimizable", .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_overlay_icon", .argumentKeys = {}, .handler = nullptr, .permission = "allow-set-overlay-icon", .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_position", .argumentKeys = {"label", "value"}, .handler = setPositionCommand, .permission = "allow-set-position", .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_progress_bar", .argumentKeys = {}, .handler = nullptr, .permission = "allow-set-progress-bar", .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_resizable", .argumentKeys = {"label", "value"}, .handler = setCommand<Setting::Resizable>, .permission = "allow-set-resizable", .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_shadow", .argumentKeys = {}, .handler = nullptr, .permission = "allow-set-shadow", .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_simple_fullscreen", .argumentKeys = {}, .handler = nullptr, .permission = "allow-set-simple-fullscreen", .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_size", .argumentKeys = {"label", "value"}, .handler = setSizeCommand, .permission = "allow-set-size", .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_size_constraints", .argumentKeys = {}, .handler = nullptr, .permission = "allow-set-size-constraints", .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_skip_taskbar", .argumentKeys = {"label", "value"}, .handler = setCommand<Setting::SkipTaskbar>, .permission = "allow-set-skip-taskbar", .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_theme", .argumentKeys = {}, .handler = nullptr, .permission = "allow-set-theme", .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_title", .argumentKeys = {"label", "value"}, .handler = setTitleCommand, .permission = "allow-set-title", .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_title_bar_style", .argumentKeys = {}, .handler = nullptr, .permission = "allow-set-title-bar-style", .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_visible_on_all_workspaces", .argumentKeys = {"label", "value"}, .handler = setCommand<Setting::VisibleOnAllWorkspaces>, .permission = "allow-set-visible-on-all-workspaces", .builtIn = refusedBecause(kShellOnly)},
    {.name = "show", .argumentKeys = {"label"}, .handler = actionCommand<Action::Show>, .permission = "allow-show", .builtIn = refusedBecause(kShellOnly)},
    {.name = "start_dragging", .argumentKeys = {}, .handler = nullptr, .permission = "allow-start-dragging", .builtIn = refusedBecause(kShellOnly)},
    {.name = "start_resize_dragging", .argumentKeys = {}, .handler = nullptr, .permission = "allow-start-resize-dragging", .builtIn = refusedBecause(kShellOnly)},
    {.name = "theme", .argumentKeys = {"label"}, .handler = themeCommand, .permission = "allow-theme", .builtIn = refusedBecause(kShellOnly)},
    {.name = "title", .argumentKeys = {"label"}, .handler = titleCommand, .permission = "allow-title", .builtIn = refusedBecause(kShellOnly)},
    {.name = "toggle_maximize", .argumentKeys = {"label"}, .handler = actionCommand<Action::ToggleMaximize>, .permission = "allow-toggle-maximize", .builtIn = refusedBecause(kShellOnly)},
    {.name = "unmaximize", .argumentKeys = {"label"}, .handler = actionCommand<Action::Unmaximize>, .permission = "allow-unmaximize", .builtIn = refusedBecause(kShellOnly)},
    {.name = "unminimize", .argumentKeys = {"label"}, .handler = actionCommand<Action::Unminimize>, .permission = "allow-unminimize", .builtIn = refusedBecause(kShellOnly)},
  };
  return kRows;
}
// clang-format on

}  // namespace halvex::window
