// The window's light or dark style: what the desktop asks for (the desktop portal's colour scheme) against
// what the GTK theme already says, decided the way the web engine reads it, so that the window's theme, its
// theme-changed event and the page's prefers-color-scheme never disagree.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/window_controls.h"

namespace halvex::host {

// The portal's org.freedesktop.appearance color-scheme.
enum class ColorScheme { NoPreference, PreferDark, PreferLight };

// The portal's number: 0 no preference, 1 prefer dark, 2 prefer light. A value the portal may add later
// asks for nothing this build knows, so it counts as no preference.
ColorScheme colorSchemeFromPortal(std::uint32_t value);

// The GTK settings that make the style dark, as GTK has them.
struct GtkAppearance {
  bool preferDark = false;  // gtk-application-prefer-dark-theme
  std::string themeName;    // gtk-theme-name
  std::string themeEnv;     // the GTK_THEME environment variable, empty when unset
};

// WebKitGTK's own rule for its prefers-color-scheme: the application prefers the dark variant, or the theme
// name ends in "-dark" or "-Dark" ("Adwaita-dark"), or GTK_THEME names a ":dark" variant or such a theme. The
// window reports the same.
Theme themeOf(const GtkAppearance& gtk);

// What to set over the desktop's GTK settings for `scheme`; an empty field leaves the desktop's value.
// No preference overrides nothing (the GTK theme decides); prefer dark sets the dark variant; prefer light
// clears it and names the light theme of a "-dark" theme. GTK_THEME is the user's explicit override of the
// theme and cannot be overridden from inside the program.
struct AppearanceOverride {
  std::optional<bool> preferDark;
  std::optional<std::string> themeName;

  bool operator==(const AppearanceOverride&) const = default;
};
AppearanceOverride overrideFor(ColorScheme scheme, const GtkAppearance& desktop);

// The settings GTK then has: `desktop` with `change` applied.
GtkAppearance applied(GtkAppearance desktop, const AppearanceOverride& change);

}  // namespace halvex::host
