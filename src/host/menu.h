// The application's menu bar as data: submenus of items, each a standard action with an optional shortcut.
// The platform binding turns it into native menus; the actions are carried out by the window host.
#pragma once

#include <string>
#include <vector>

namespace halvex::host {

enum class MenuAction {
  About,        // the About dialog with the application's name and version
  Quit,         // ends the event loop at once, status 0
  CloseWindow,  // asks the window to close, as its close button does
  Undo,         // the editing commands act on the web view's focused field or selection
  Redo,
  Cut,
  Copy,
  Paste,
  SelectAll,
  ToggleFullScreen,  // the main window
  Minimize,
  Zoom,       // maximise, or restore when maximised
  Separator,  // stays last: the actions before it are the ones the binding registers
};

struct MenuItem {
  MenuAction action = MenuAction::Separator;
  std::string text;      // empty for a separator
  std::string shortcut;  // GTK accelerator syntax ("<Primary>q", "F11"); empty for none
};

struct Submenu {
  std::string title;
  std::vector<MenuItem> items;
};

struct MenuBar {
  std::vector<Submenu> submenus;
};

// The default menu bar for an application called `appName`, with the Ctrl-key shortcuts of Linux desktops.
MenuBar defaultMenuBar(const std::string& appName);

}  // namespace halvex::host
