/*
 * Maps the name of each window command to the function that runs it, and builds the service's
 * permissions from the same rows. Most rows with a handler use one of three templates, whose
 * argument (a State, a Setting or an Action) fixes the behaviour at compile time, so those
 * handlers need not look at the command's name. Geometry, title, theme, scale factor and the list
 * of windows have handlers of their own. The refusal reason in `builtIn` is the same throughout
 * and does not depend on whether a row has a handler. Adding a row therefore changes the
 * permissions as well as the commands.
 */
#include "services/window/command_table.h"

namespace halvex::window {

using services::refusedBecause;

// The window belongs to the shell: the workspace neither moves, resizes nor closes it.
constexpr std::string_view kShellOnly = "the shell alone manages its window";

// Rows without a handler are commands this host does not offer (monitors, cursors, effects, badges, icons,
// window creation, dragging): the page is answered "Command {name} not found".
// clang-format off
const services::CommandRows<CommandState>& commandRows() {
  // The templates are defined in commands.cpp, so an instance named here for the first time also
  // needs an explicit instantiation there, or the program does not link. For example, is_minimized
  // takes isCommand<State::Minimized>, which asks the window `is(State::Minimized)`.
  // toggle_maximize and internal_toggle_maximize run the same instance but stay separate rows,
  // because permissions go by name and the default group lists only the internal one. close and
  // destroy differ in their action: RequestClose for the first, Destroy for the second. The rows
  // are sorted by name, which makes a duplicate or a gap easy to spot.
  static const services::CommandRows<CommandState> kRows = {
    {.name = "activity_name", .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "available_monitors", .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "center", .handler = centerCommand, .builtIn = refusedBecause(kShellOnly)},
    {.name = "close", .handler = actionCommand<Action::RequestClose>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "create", .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "current_monitor", .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "cursor_position", .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "destroy", .handler = actionCommand<Action::Destroy>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "get_all_windows", .handler = getAllWindows, .builtIn = refusedBecause(kShellOnly)},
    {.name = "hide", .handler = actionCommand<Action::Hide>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "inner_position", .handler = innerPositionCommand, .builtIn = refusedBecause(kShellOnly)},
    {.name = "inner_size", .handler = innerSizeCommand, .builtIn = refusedBecause(kShellOnly)},
    {.name = "internal_toggle_maximize", .handler = actionCommand<Action::ToggleMaximize>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "is_always_on_top", .handler = isCommand<State::AlwaysOnTop>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "is_closable", .handler = isCommand<State::Closable>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "is_decorated", .handler = isCommand<State::Decorated>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "is_enabled", .handler = isCommand<State::Enabled>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "is_focused", .handler = isCommand<State::Focused>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "is_fullscreen", .handler = isCommand<State::Fullscreen>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "is_maximizable", .handler = isCommand<State::Maximizable>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "is_maximized", .handler = isCommand<State::Maximized>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "is_minimizable", .handler = isCommand<State::Minimizable>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "is_minimized", .handler = isCommand<State::Minimized>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "is_resizable", .handler = isCommand<State::Resizable>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "is_visible", .handler = isCommand<State::Visible>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "maximize", .handler = actionCommand<Action::Maximize>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "minimize", .handler = actionCommand<Action::Minimize>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "monitor_from_point", .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "outer_position", .handler = outerPositionCommand, .builtIn = refusedBecause(kShellOnly)},
    {.name = "outer_size", .handler = outerSizeCommand, .builtIn = refusedBecause(kShellOnly)},
    {.name = "primary_monitor", .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "request_user_attention", .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "scale_factor", .handler = scaleFactorCommand, .builtIn = refusedBecause(kShellOnly)},
    {.name = "scene_identifier", .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_always_on_bottom", .handler = setCommand<Setting::AlwaysOnBottom>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_always_on_top", .handler = setCommand<Setting::AlwaysOnTop>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_background_color", .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_badge_count", .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_badge_label", .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_closable", .handler = setCommand<Setting::Closable>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_content_protected", .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_cursor_grab", .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_cursor_icon", .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_cursor_position", .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_cursor_visible", .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_decorations", .handler = setCommand<Setting::Decorations>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_effects", .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_enabled", .handler = setCommand<Setting::Enabled>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_focus", .handler = actionCommand<Action::Focus>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_focusable", .handler = setCommand<Setting::Focusable>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_fullscreen", .handler = setCommand<Setting::Fullscreen>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_fullscreen_on_monitor", .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_icon", .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_ignore_cursor_events", .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_max_size", .handler = setMaxSizeCommand, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_maximizable", .handler = setCommand<Setting::Maximizable>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_min_size", .handler = setMinSizeCommand, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_minimizable", .handler = setCommand<Setting::Minimizable>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_overlay_icon", .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_position", .handler = setPositionCommand, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_progress_bar", .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_resizable", .handler = setCommand<Setting::Resizable>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_shadow", .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_simple_fullscreen", .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_size", .handler = setSizeCommand, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_size_constraints", .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_skip_taskbar", .handler = setCommand<Setting::SkipTaskbar>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_theme", .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_title", .handler = setTitleCommand, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_title_bar_style", .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_visible_on_all_workspaces", .handler = setCommand<Setting::VisibleOnAllWorkspaces>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "show", .handler = actionCommand<Action::Show>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "start_dragging", .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "start_resize_dragging", .handler = nullptr, .builtIn = refusedBecause(kShellOnly)},
    {.name = "theme", .handler = themeCommand, .builtIn = refusedBecause(kShellOnly)},
    {.name = "title", .handler = titleCommand, .builtIn = refusedBecause(kShellOnly)},
    {.name = "toggle_maximize", .handler = actionCommand<Action::ToggleMaximize>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "unmaximize", .handler = actionCommand<Action::Unmaximize>, .builtIn = refusedBecause(kShellOnly)},
    {.name = "unminimize", .handler = actionCommand<Action::Unminimize>, .builtIn = refusedBecause(kShellOnly)},
  };
  // The table is a function-local static: the first call builds it, C++ makes that happen once
  // even when threads race, and being const it does not change afterwards. Callers can keep the
  // reference while the program runs. The rows hold no window and no state; a handler gets the
  // CommandState as its first argument on each call, so one table can serve whatever state it is
  // bound to.
  return kRows;
}
// clang-format on

services::ServicePermissions permissions() {
  // The command permissions follow the table, but the default group is a list of strings kept by
  // hand: is_always_on_top is written allow-is-always-on-top, and a renamed command has to be
  // renamed here too. The group holds commands that read something, with one exception,
  // internal_toggle_maximize, which changes the window. A new set_ command thus stays out of the
  // default until someone adds it. Seven of the names, such as allow-current-monitor and
  // allow-cursor-position, belong to rows with a null handler; for those the permission lets the
  // call through, and the page still gets the "not found" answer.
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
