/*
 * Checks the window's light or dark decision as pure functions over plain values, so no GTK
 * settings or portal are needed. The portal's number becomes a colour scheme, `overrideFor` turns
 * that scheme and the desktop's settings into the fields to change, `applied` merges them, and
 * `themeOf` judges the result. The tests take these steps first singly and then chained, and each
 * test builds its own values, so their order does not matter.
 */
#include "host/appearance.h"

#include <gtest/gtest.h>

namespace halvex::host {
namespace {

TEST(Appearance, reads_the_portal_numbers_and_takes_unknown_ones_for_no_preference) {
  EXPECT_EQ(colorSchemeFromPortal(0), ColorScheme::NoPreference);
  EXPECT_EQ(colorSchemeFromPortal(1), ColorScheme::PreferDark);
  EXPECT_EQ(colorSchemeFromPortal(2), ColorScheme::PreferLight);
  EXPECT_EQ(colorSchemeFromPortal(3), ColorScheme::NoPreference);
  // The largest 32-bit value must land on no preference too, just like 3, the first number past
  // the known ones.
  EXPECT_EQ(colorSchemeFromPortal(0xffffffffu), ColorScheme::NoPreference);
}

TEST(Appearance, a_theme_is_dark_by_the_web_engines_rule) {
  struct Case {
    GtkAppearance gtk;
    Theme theme;
  } cases[] = {
      {{.preferDark = false, .themeName = "Adwaita", .themeEnv = ""}, Theme::Light},
      {{.preferDark = true, .themeName = "Adwaita", .themeEnv = ""}, Theme::Dark},
      {{.preferDark = false, .themeName = "Adwaita-dark", .themeEnv = ""}, Theme::Dark},
      {{.preferDark = false, .themeName = "Arc-Dark", .themeEnv = ""}, Theme::Dark},
      // These read light in the page, so the window says light too.
      {{.preferDark = false, .themeName = "Adwaita-DARK", .themeEnv = ""}, Theme::Light},
      {{.preferDark = false, .themeName = "Adwaita-darker", .themeEnv = ""}, Theme::Light},
      {{.preferDark = false, .themeName = "Darkmint", .themeEnv = ""}, Theme::Light},
      {{.preferDark = false, .themeName = "Adwaita", .themeEnv = "Adwaita:dark"}, Theme::Dark},
      {{.preferDark = false, .themeName = "Adwaita", .themeEnv = "Adwaita-dark"}, Theme::Dark},
      {{.preferDark = false, .themeName = "Adwaita", .themeEnv = "Adwaita"}, Theme::Light},
      {{.preferDark = false, .themeName = "", .themeEnv = ""}, Theme::Light},
  };
  // One assertion serves the whole table, so the two names identify the failing row. `preferDark`
  // is not printed: the first two rows both show plain "Adwaita" and differ only in that flag.
  for (const Case& c : cases) EXPECT_EQ(themeOf(c.gtk), c.theme) << c.gtk.themeName << " " << c.gtk.themeEnv;
}

TEST(Appearance, the_desktops_colour_scheme_wins_over_the_gtk_theme_and_no_preference_leaves_it) {
  const GtkAppearance light{.preferDark = false, .themeName = "Adwaita", .themeEnv = ""};
  const GtkAppearance darkName{.preferDark = false, .themeName = "Adwaita-dark", .themeEnv = ""};
  // Dark through the flag alone, as "Yaru" has no dark suffix, while `darkName` is dark through
  // its name alone. Prefer light therefore has to undo each cause separately.
  const GtkAppearance darkVariant{.preferDark = true, .themeName = "Yaru", .themeEnv = ""};
  struct Case {
    ColorScheme scheme;
    GtkAppearance desktop;
    Theme theme;
  } cases[] = {
      {ColorScheme::NoPreference, light, Theme::Light},
      {ColorScheme::NoPreference, darkName, Theme::Dark},
      {ColorScheme::NoPreference, darkVariant, Theme::Dark},
      {ColorScheme::PreferDark, light, Theme::Dark},
      {ColorScheme::PreferDark, darkName, Theme::Dark},
      {ColorScheme::PreferLight, light, Theme::Light},
      {ColorScheme::PreferLight, darkName, Theme::Light},
      {ColorScheme::PreferLight, darkVariant, Theme::Light},
  };
  for (const Case& c : cases) {
    // The override is computed from the same settings it is then applied to. For prefer light over
    // "Adwaita-dark" it is `preferDark` false and the name "Adwaita", which together read light.
    EXPECT_EQ(themeOf(applied(c.desktop, overrideFor(c.scheme, c.desktop))), c.theme)
        << static_cast<int>(c.scheme) << " over " << c.desktop.themeName;
  }
}

TEST(Appearance, prefer_light_names_the_light_theme_of_a_dark_one_and_keeps_other_names) {
  // The extra parentheses around the expected value keep the macro from splitting its arguments at
  // the comma inside the braces.
  EXPECT_EQ(overrideFor(ColorScheme::PreferLight,
                        {.preferDark = true, .themeName = "Adwaita-dark", .themeEnv = ""}),
            (AppearanceOverride{.preferDark = false, .themeName = "Adwaita"}));
  EXPECT_EQ(
      overrideFor(ColorScheme::PreferLight, {.preferDark = false, .themeName = "Arc-Dark", .themeEnv = ""}),
      (AppearanceOverride{.preferDark = false, .themeName = "Arc"}));
  // `preferDark` is set to false although the desktop already has false, and the equality tells a
  // set field from an empty one. The name has no suffix to strip, so it stays empty.
  EXPECT_EQ(overrideFor(ColorScheme::PreferLight, {.preferDark = false, .themeName = "Yaru", .themeEnv = ""}),
            (AppearanceOverride{.preferDark = false, .themeName = std::nullopt}));
  EXPECT_EQ(overrideFor(ColorScheme::PreferDark, {.preferDark = false, .themeName = "Yaru", .themeEnv = ""}),
            (AppearanceOverride{.preferDark = true, .themeName = std::nullopt}));
  EXPECT_EQ(overrideFor(ColorScheme::NoPreference,
                        {.preferDark = true, .themeName = "Adwaita-dark", .themeEnv = ""}),
            AppearanceOverride{});
}

TEST(Appearance, gtk_theme_in_the_environment_is_the_users_own_override_and_stays) {
  const GtkAppearance forced{.preferDark = false, .themeName = "Adwaita", .themeEnv = "Adwaita:dark"};
  // The override has no field for `themeEnv`, so `applied` carries "Adwaita:dark" through, and
  // that alone keeps the result dark.
  EXPECT_EQ(themeOf(applied(forced, overrideFor(ColorScheme::PreferLight, forced))), Theme::Dark);
}

}  // namespace
}  // namespace halvex::host
