#include "host/menu.h"

namespace halvex::host {

namespace {

MenuItem separator() {
  return MenuItem{MenuAction::Separator, "", ""};
}

}  // namespace

// Linux desktops have no per-application Services menu and no "hide application" concept, so Services,
// Hide and Hide Others are left out; the Help menu would stay empty (it only exists to receive the macOS
// help search field), so it is left out too. Shortcuts follow the Ctrl-key convention, full screen is F11.
MenuBar defaultMenuBar(const std::string& appName) {
  MenuBar bar;
  bar.submenus.push_back(Submenu{appName,
                                 {
                                     {MenuAction::About, "About " + appName, ""},
                                     separator(),
                                     {MenuAction::Quit, "Quit " + appName, "<Primary>q"},
                                 }});
  bar.submenus.push_back(Submenu{"File", {{MenuAction::CloseWindow, "Close Window", "<Primary>w"}}});
  bar.submenus.push_back(Submenu{"Edit",
                                 {
                                     {MenuAction::Undo, "Undo", "<Primary>z"},
                                     {MenuAction::Redo, "Redo", "<Primary><Shift>z"},
                                     separator(),
                                     {MenuAction::Cut, "Cut", "<Primary>x"},
                                     {MenuAction::Copy, "Copy", "<Primary>c"},
                                     {MenuAction::Paste, "Paste", "<Primary>v"},
                                     {MenuAction::SelectAll, "Select All", "<Primary>a"},
                                 }});
  bar.submenus.push_back(Submenu{"View", {{MenuAction::ToggleFullScreen, "Toggle Full Screen", "F11"}}});
  bar.submenus.push_back(Submenu{"Window",
                                 {
                                     {MenuAction::Minimize, "Minimize", "<Primary>m"},
                                     {MenuAction::Zoom, "Zoom", ""},
                                     separator(),
                                     {MenuAction::CloseWindow, "Close Window", "<Primary>w"},
                                 }});
  return bar;
}

}  // namespace halvex::host
