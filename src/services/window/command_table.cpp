/*
 * Maps each window command's name to its handler, or to a description of its arguments where there
 * is none, and derives the permission manifest from the same rows. A handled call passes from its
 * row to a function for that command, or to a template instance chosen by an action, a state or a
 * setting. The table is the one list of commands: permissions() reads it, so a new row gets its
 * command permission without further work. The default group is written by hand and must be kept
 * in step with the rows. Neither function changes anything after the table is first built.
 */
#include "services/window/command_table.h"

namespace halvex::window {

using services::argument;
using services::handledBy;
using services::notOffered;
using services::optionalArgument;
using services::refusedBecause;

// The window belongs to the shell: the workspace neither moves, resizes nor closes it.
constexpr std::string_view kShellOnly = "the shell alone manages its window";

// Rows without a handler are commands this host does not offer (monitors, cursors, effects, badges, icons,
// window creation, dragging): the page is answered "Command {name} not found".
// clang-format off
const services::CommandRows<CommandState>& commandRows() {
  // Built once, on the first call, and sorted by name. The enumerator in a template argument
  // decides what a row does, so a wrong one still compiles and quietly runs another command. Names
  // do not always show the kind: set_focus is an action, while set_focusable is a setting, and
  // close requests a close where destroy has an action of its own. toggle_maximize and
  // internal_toggle_maximize share one action but remain separate rows, because each name has its
  // own permission. Every row carries the built-in refusal, including those with a handler, so
  // adding a handler does not lift it.
  static const services::CommandRows<CommandState> kRows = {
    {.name = "activity_name", .command = notOffered({optionalArgument("label", "string", "the calling window")}), .builtIn = refusedBecause(kShellOnly)},
    {.name = "available_monitors", .command = notOffered(), .builtIn = refusedBecause(kShellOnly)},
    {.name = "center", .command = handledBy(centerCommand), .builtIn = refusedBecause(kShellOnly)},
    {.name = "close", .command = handledBy(actionCommand<Action::RequestClose>), .builtIn = refusedBecause(kShellOnly)},
    {.name = "create", .command = notOffered({argument("options", "window options")}), .builtIn = refusedBecause(kShellOnly)},
    {.name = "current_monitor", .command = notOffered(), .builtIn = refusedBecause(kShellOnly)},
    {.name = "cursor_position", .command = notOffered(), .builtIn = refusedBecause(kShellOnly)},
    {.name = "destroy", .command = handledBy(actionCommand<Action::Destroy>), .builtIn = refusedBecause(kShellOnly)},
    {.name = "get_all_windows", .command = handledBy(getAllWindows), .builtIn = refusedBecause(kShellOnly)},
    {.name = "hide", .command = handledBy(actionCommand<Action::Hide>), .builtIn = refusedBecause(kShellOnly)},
    {.name = "inner_position", .command = handledBy(innerPositionCommand), .builtIn = refusedBecause(kShellOnly)},
    {.name = "inner_size", .command = handledBy(innerSizeCommand), .builtIn = refusedBecause(kShellOnly)},
    {.name = "internal_toggle_maximize", .command = handledBy(actionCommand<Action::ToggleMaximize>), .builtIn = refusedBecause(kShellOnly)},
    {.name = "is_always_on_top", .command = handledBy(isCommand<State::AlwaysOnTop>), .builtIn = refusedBecause(kShellOnly)},
    {.name = "is_closable", .command = handledBy(isCommand<State::Closable>), .builtIn = refusedBecause(kShellOnly)},
    {.name = "is_decorated", .command = handledBy(isCommand<State::Decorated>), .builtIn = refusedBecause(kShellOnly)},
    {.name = "is_enabled", .command = handledBy(isCommand<State::Enabled>), .builtIn = refusedBecause(kShellOnly)},
    {.name = "is_focused", .command = handledBy(isCommand<State::Focused>), .builtIn = refusedBecause(kShellOnly)},
    {.name = "is_fullscreen", .command = handledBy(isCommand<State::Fullscreen>), .builtIn = refusedBecause(kShellOnly)},
    {.name = "is_maximizable", .command = handledBy(isCommand<State::Maximizable>), .builtIn = refusedBecause(kShellOnly)},
    {.name = "is_maximized", .command = handledBy(isCommand<State::Maximized>), .builtIn = refusedBecause(kShellOnly)},
    {.name = "is_minimizable", .command = handledBy(isCommand<State::Minimizable>), .builtIn = refusedBecause(kShellOnly)},
    {.name = "is_minimized", .command = handledBy(isCommand<State::Minimized>), .builtIn = refusedBecause(kShellOnly)},
    {.name = "is_resizable", .command = handledBy(isCommand<State::Resizable>), .builtIn = refusedBecause(kShellOnly)},
    {.name = "is_visible", .command = handledBy(isCommand<State::Visible>), .builtIn = refusedBecause(kShellOnly)},
    {.name = "maximize", .command = handledBy(actionCommand<Action::Maximize>), .builtIn = refusedBecause(kShellOnly)},
    {.name = "minimize", .command = handledBy(actionCommand<Action::Minimize>), .builtIn = refusedBecause(kShellOnly)},
    {.name = "monitor_from_point", .command = notOffered({argument("x", "f64"), argument("y", "f64")}), .builtIn = refusedBecause(kShellOnly)},
    {.name = "outer_position", .command = handledBy(outerPositionCommand), .builtIn = refusedBecause(kShellOnly)},
    {.name = "outer_size", .command = handledBy(outerSizeCommand), .builtIn = refusedBecause(kShellOnly)},
    {.name = "primary_monitor", .command = notOffered(), .builtIn = refusedBecause(kShellOnly)},
    {.name = "request_user_attention", .command = notOffered({optionalArgument("label", "string", "the calling window"), argument("value", "attention type or null")}), .builtIn = refusedBecause(kShellOnly)},
    {.name = "scale_factor", .command = handledBy(scaleFactorCommand), .builtIn = refusedBecause(kShellOnly)},
    {.name = "scene_identifier", .command = notOffered({optionalArgument("label", "string", "the calling window")}), .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_always_on_bottom", .command = handledBy(setCommand<Setting::AlwaysOnBottom>), .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_always_on_top", .command = handledBy(setCommand<Setting::AlwaysOnTop>), .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_background_color", .command = notOffered({optionalArgument("label", "string", "the calling window"), argument("value", "colour or null")}), .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_badge_count", .command = notOffered({optionalArgument("label", "string", "the calling window"), argument("value", "i64 or null")}), .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_badge_label", .command = notOffered({optionalArgument("label", "string", "the calling window"), argument("value", "string or null")}), .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_closable", .command = handledBy(setCommand<Setting::Closable>), .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_content_protected", .command = notOffered({optionalArgument("label", "string", "the calling window"), argument("value", "boolean")}), .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_cursor_grab", .command = notOffered({optionalArgument("label", "string", "the calling window"), argument("value", "boolean")}), .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_cursor_icon", .command = notOffered({optionalArgument("label", "string", "the calling window"), argument("value", "cursor icon")}), .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_cursor_position", .command = notOffered({optionalArgument("label", "string", "the calling window"), argument("value", "position")}), .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_cursor_visible", .command = notOffered({optionalArgument("label", "string", "the calling window"), argument("value", "boolean")}), .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_decorations", .command = handledBy(setCommand<Setting::Decorations>), .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_effects", .command = notOffered({optionalArgument("label", "string", "the calling window"), argument("value", "effects or null")}), .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_enabled", .command = handledBy(setCommand<Setting::Enabled>), .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_focus", .command = handledBy(actionCommand<Action::Focus>), .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_focusable", .command = handledBy(setCommand<Setting::Focusable>), .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_fullscreen", .command = handledBy(setCommand<Setting::Fullscreen>), .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_fullscreen_on_monitor", .command = notOffered({optionalArgument("label", "string", "the calling window"), argument("value", "monitor")}), .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_icon", .command = notOffered({optionalArgument("label", "string", "the calling window"), argument("value", "image")}), .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_ignore_cursor_events", .command = notOffered({optionalArgument("label", "string", "the calling window"), argument("value", "boolean")}), .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_max_size", .command = handledBy(setMaxSizeCommand), .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_maximizable", .command = handledBy(setCommand<Setting::Maximizable>), .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_min_size", .command = handledBy(setMinSizeCommand), .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_minimizable", .command = handledBy(setCommand<Setting::Minimizable>), .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_overlay_icon", .command = notOffered({optionalArgument("label", "string", "the calling window"), optionalArgument("value", "image", "no overlay")}), .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_position", .command = handledBy(setPositionCommand), .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_progress_bar", .command = notOffered({optionalArgument("label", "string", "the calling window"), argument("value", "progress state")}), .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_resizable", .command = handledBy(setCommand<Setting::Resizable>), .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_shadow", .command = notOffered({optionalArgument("label", "string", "the calling window"), argument("value", "boolean")}), .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_simple_fullscreen", .command = notOffered({optionalArgument("label", "string", "the calling window"), argument("value", "boolean")}), .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_size", .command = handledBy(setSizeCommand), .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_size_constraints", .command = notOffered({optionalArgument("label", "string", "the calling window"), argument("value", "size constraints")}), .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_skip_taskbar", .command = handledBy(setCommand<Setting::SkipTaskbar>), .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_theme", .command = notOffered({optionalArgument("label", "string", "the calling window"), argument("value", "theme or null")}), .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_title", .command = handledBy(setTitleCommand), .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_title_bar_style", .command = notOffered({optionalArgument("label", "string", "the calling window"), argument("value", "title bar style")}), .builtIn = refusedBecause(kShellOnly)},
    {.name = "set_visible_on_all_workspaces", .command = handledBy(setCommand<Setting::VisibleOnAllWorkspaces>), .builtIn = refusedBecause(kShellOnly)},
    {.name = "show", .command = handledBy(actionCommand<Action::Show>), .builtIn = refusedBecause(kShellOnly)},
    {.name = "start_dragging", .command = notOffered({optionalArgument("label", "string", "the calling window")}), .builtIn = refusedBecause(kShellOnly)},
    {.name = "start_resize_dragging", .command = notOffered({optionalArgument("label", "string", "the calling window"), argument("value", "resize direction")}), .builtIn = refusedBecause(kShellOnly)},
    {.name = "theme", .command = handledBy(themeCommand), .builtIn = refusedBecause(kShellOnly)},
    {.name = "title", .command = handledBy(titleCommand), .builtIn = refusedBecause(kShellOnly)},
    {.name = "toggle_maximize", .command = handledBy(actionCommand<Action::ToggleMaximize>), .builtIn = refusedBecause(kShellOnly)},
    {.name = "unmaximize", .command = handledBy(actionCommand<Action::Unmaximize>), .builtIn = refusedBecause(kShellOnly)},
    {.name = "unminimize", .command = handledBy(actionCommand<Action::Unminimize>), .builtIn = refusedBecause(kShellOnly)},
  };
  // The reference stays valid until the program ends, and the rows are const, so callers can read
  // them without copying. Initialisation of the static is thread-safe by the language's rules,
  // should two threads make the first call together.
  return kRows;
}
// clang-format on

services::ServicePermissions permissions() {
  // The command permissions come from the table, but the default group is a list of plain strings
  // that the compiler cannot check against it: is_always_on_top has to appear as
  // allow-is-always-on-top. The group holds queries, with internal_toggle_maximize as the one
  // entry that changes the window; toggle_maximize, which runs the same action, is left out and
  // needs its own grant. Some entries, such as allow-current-monitor and allow-cursor-position,
  // name commands without a handler. They pass the policy and are then answered as not found, so
  // giving one a handler opens it at once wherever the default group is granted.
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
