// The menu entry of a bundle the user installed by hand, from a release archive (~/Apps/Halvex, say).
//
// The Debian package puts the desktop entry and the icons in the system's places. A bundle unpacked anywhere
// else carries only its own copies, whose "Exec=halvex" and "Icon=" resolve to nothing, so the desktop's
// launcher would not list it. On start, such a bundle writes its entry, with Exec naming its own executable,
// and its icons into the user's data home, and rewrites them when they differ (the bundle moved, or an
// update brought new ones). The rules, decided here without touching the disk:
//  - never for a package install: a bundle under /usr or /opt whose folder belongs to root. That is where
//    the package puts it (an administrator's own install there is treated alike); the system's entry and
//    icons serve it, and a copy in the user's home would shadow them after the package is removed;
//  - never over an entry the user made: one without the marker key this program writes is left alone;
//  - nothing is ever removed: only the entry named after the identifier and the icons named after it are
//    written, each replaced at once (written beside it, synced, renamed).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace halvex::app::menu_entry {

// The key that marks an entry as written by this program; its value is the bundle's folder.
inline constexpr std::string_view kMarkerKey = "X-Halvex-Bundle";

struct Bundle {
  std::filesystem::path directory;   // absolute, no symbolic link left in it
  std::filesystem::path executable;  // the program in it that the entry starts
  bool ownedByRoot = false;          // the folder's owner
};

// True for a bundle under /usr or /opt whose folder belongs to root.
bool installedByPackage(const Bundle& bundle);

// The user's data home as the XDG base directory specification defines it: XDG_DATA_HOME when it is an
// absolute path, else HOME/.local/share (HOME absolute); nothing without either.
std::optional<std::filesystem::path> dataHome(const char* xdgDataHome, const char* home);

// The value of an Exec key that runs `executable` without arguments: the path, in double quotes when it holds
// a character the desktop entry specification reserves, with '%' doubled and backslashes escaped for a
// string value. Fails for a path with a control character, which no key can carry on one line.
Result<std::string> execValue(const std::filesystem::path& executable);

// The user's entry made from the bundle's own one: the "Desktop Entry" group's Exec names the bundle's
// executable and the marker key names the bundle; every other line is kept as it is. Fails when the bundle's
// entry has no such group or no Exec key in it.
Result<std::string> userEntry(std::string_view bundleEntry, const Bundle& bundle);

// True when the entry at the user's place may be written: there is none, or this program wrote it.
bool mayReplace(const std::optional<std::string>& existingEntry);

// Where the bundle's icon file `name` (in its icons/ folder: "48x48.png", "scalable.svg") goes in the user's
// hicolor theme, relative to the data home: "icons/hicolor/48x48/apps/<id>.png",
// "icons/hicolor/scalable/apps/<id>.svg". Nothing for any other name.
std::optional<std::filesystem::path> themeIconPath(std::string_view name, std::string_view id);

}  // namespace halvex::app::menu_entry
