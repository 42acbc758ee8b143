/*
 * Works out whether GTK settings amount to a dark or a light theme, and what to override so that
 * they follow the colour scheme from the portal. The portal value becomes a ColorScheme,
 * overrideFor turns that into a change against the desktop's settings, applied merges the change,
 * and themeOf judges settings. The functions keep no state.
 */
#include "host/appearance.h"

#include <string_view>
#include <utility>

namespace halvex::host {

namespace {

// Only its length is used, which also fits "-Dark".
constexpr std::string_view kDarkSuffix = "-dark";

// WebKitGTK 2.50's rule, as measured: "Adwaita-dark" and "Arc-Dark" are dark, "Adwaita-DARK", "Adwaita-darker"
// and "Darkmint" are not; GTK_THEME also counts with a ":dark" variant or a "-dark" theme.
bool darkThemeName(std::string_view name) {
  return name.ends_with("-dark") || name.ends_with("-Dark");
}

bool darkThemeVariable(std::string_view value) {
  return value.ends_with(":dark") || darkThemeName(value);
}

}  // namespace

ColorScheme colorSchemeFromPortal(std::uint32_t value) {
  switch (value) {
    case 1:
      return ColorScheme::PreferDark;
    case 2:
      return ColorScheme::PreferLight;
    default:
      return ColorScheme::NoPreference;
  }
}

Theme themeOf(const GtkAppearance& gtk) {
  // Any one of the three signs is enough for dark.
  const bool dark = gtk.preferDark || darkThemeName(gtk.themeName) || darkThemeVariable(gtk.themeEnv);
  return dark ? Theme::Dark : Theme::Light;
}

AppearanceOverride overrideFor(ColorScheme scheme, const GtkAppearance& desktop) {
  switch (scheme) {
    case ColorScheme::NoPreference:
      return {};
    case ColorScheme::PreferDark:
      return {.preferDark = true, .themeName = std::nullopt};
    case ColorScheme::PreferLight: {
      AppearanceOverride change{.preferDark = false, .themeName = std::nullopt};
      if (darkThemeName(desktop.themeName)) {
        // "Adwaita-dark" has 12 characters; dropping 5 leaves "Adwaita".
        change.themeName = desktop.themeName.substr(0, desktop.themeName.size() - kDarkSuffix.size());
      }
      return change;
    }
  }
  return {};
}

GtkAppearance applied(GtkAppearance desktop, const AppearanceOverride& change) {
  // An unset field keeps the desktop's own value.
  if (change.preferDark) desktop.preferDark = *change.preferDark;
  if (change.themeName) desktop.themeName = *change.themeName;
  return desktop;
}

}  // namespace halvex::host
