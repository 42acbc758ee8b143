/*
 * Checks the rules of the user's menu entry as plain functions from strings to strings, with no
 * file touched. Most tests walk a table of inputs and expected results and print the input when a
 * case fails. The tests of userEntry share kBundleEntry, and one of them feeds its output back in
 * to show that a second rewrite adds nothing.
 */
#include "app/menu_entry/user_entry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace halvex::app::menu_entry {
namespace {

// Each case gives the folder, whether root owns it and the expected answer. "/optical" and "/usrx"
// only share their first letters with the real prefixes, and "/opt" is the prefix itself, so all
// three are refused even for root.
TEST(UserMenuEntry, OnlyARootOwnedBundleUnderUsrOrOptIsAPackageInstall) {
  const std::vector<std::tuple<const char*, bool, bool>> cases = {
      {"/opt/Halvex", true, true},
      {"/usr/lib/halvex", true, true},
      {"/usr/local/Halvex", true, true},
      {"/opt/Halvex", false, false},  // unpacked there by the user who owns it
      {"/home/ann/Apps/Halvex", false, false},
      {"/home/ann/Apps/Halvex", true, false},
      {"/srv/Halvex", true, false},
      {"/optical/Halvex", true, false},
      {"/usrx/Halvex", true, false},
      {"/opt", true, false},
  };
  for (const auto& [directory, ownedByRoot, expected] : cases) {
    EXPECT_EQ(installedByPackage({directory, std::string(directory) + "/halvex", ownedByRoot}), expected)
        << directory << " root " << ownedByRoot;
  }
}

TEST(UserMenuEntry, TheDataHomeIsAnAbsoluteXdgDataHomeElseTheHomesLocalShare) {
  EXPECT_EQ(dataHome("/x/data", "/home/ann"), std::filesystem::path("/x/data"));
  EXPECT_EQ(dataHome(nullptr, "/home/ann"), std::filesystem::path("/home/ann/.local/share"));
  EXPECT_EQ(dataHome("relative/data", "/home/ann"), std::filesystem::path("/home/ann/.local/share"));
  // A variable that is set but empty counts as not set.
  EXPECT_EQ(dataHome("", "/home/ann"), std::filesystem::path("/home/ann/.local/share"));
  EXPECT_EQ(dataHome(nullptr, nullptr), std::nullopt);
  EXPECT_EQ(dataHome(nullptr, "relative"), std::nullopt);
}

// The expected values are what stands in the file, with C++ escaping on top: "\\\\$" in the source
// is \\$ in the entry. The plain '%' case shows doubling without quotes, and "50% off" shows both,
// the quotes coming from the space.
TEST(UserMenuEntry, ExecQuotesPathsWithReservedCharactersAndEscapesForAStringValue) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/home/ann/Apps/Halvex/halvex", "/home/ann/Apps/Halvex/halvex"},
      {"/home/ann/My Apps/Halvex/halvex", "\"/home/ann/My Apps/Halvex/halvex\""},
      {"/home/ann/100%/halvex", "/home/ann/100%%/halvex"},
      {"/home/ann/a$b/halvex", "\"/home/ann/a\\\\$b/halvex\""},
      {"/home/ann/say \"hi\"/halvex", "\"/home/ann/say \\\\\"hi\\\\\"/halvex\""},
      {"/home/ann/back\\slash/halvex", "\"/home/ann/back\\\\\\\\slash/halvex\""},
      {"/home/ann/`x`/halvex", "\"/home/ann/\\\\`x\\\\`/halvex\""},
      {"/home/ann/~tilde;and(more)/halvex", "\"/home/ann/~tilde;and(more)/halvex\""},
      {"/home/ann/50% off/halvex", "\"/home/ann/50%% off/halvex\""},
  };
  for (const auto& [path, expected] : cases) {
    auto value = execValue(path);
    ASSERT_TRUE(value.ok()) << path;
    EXPECT_EQ(*value, expected) << path;
  }
  // Newline and tab are also in the reserved set, but the check for control characters comes
  // first, so quoting does not rescue them.
  EXPECT_FALSE(execValue("/home/ann/new\nline/halvex").ok());
  EXPECT_FALSE(execValue("/home/ann/tab\there/halvex").ok());
  EXPECT_FALSE(execValue("").ok());
}

// The second group has an Exec of its own and a blank line before it, so a test can see that both
// stay as they are and where the marker goes.
constexpr const char* kBundleEntry =
    "[Desktop Entry]\n"
    "Type=Application\n"
    "Name=Halvex\n"
    "Exec=halvex\n"
    "Icon=com.halvexre.desktop\n"
    "StartupNotify=true\n"
    "\n"
    "[Desktop Action New]\n"
    "Name=New\n"
    "Exec=halvex --new\n";

TEST(UserMenuEntry, TheEntryNamesTheBundlesExecutableAndMarksTheBundleKeepingEverythingElse) {
  auto entry =
      userEntry(kBundleEntry, {"/home/ann/My Apps/Halvex", "/home/ann/My Apps/Halvex/halvex", false});
  ASSERT_TRUE(entry.ok()) << entry.error().message;
  // The marker follows the last key of the main group and not the blank line, and the action's
  // Exec still reads "halvex --new".
  EXPECT_EQ(*entry,
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Halvex\n"
            "Exec=\"/home/ann/My Apps/Halvex/halvex\"\n"
            "Icon=com.halvexre.desktop\n"
            "StartupNotify=true\n"
            "X-Halvex-Bundle=/home/ann/My Apps/Halvex\n"
            "\n"
            "[Desktop Action New]\n"
            "Name=New\n"
            "Exec=halvex --new\n");
}

TEST(UserMenuEntry, AnEntryWrittenEarlierIsRewrittenWithOneMarker) {
  auto first = userEntry(kBundleEntry, {"/a/Halvex", "/a/Halvex/halvex", false});
  ASSERT_TRUE(first.ok());
  auto again = userEntry(*first, {"/b/Halvex", "/b/Halvex/halvex", false});
  ASSERT_TRUE(again.ok());
  auto direct = userEntry(kBundleEntry, {"/b/Halvex", "/b/Halvex/halvex", false});
  ASSERT_TRUE(direct.ok());
  // Equality with the direct result shows that the old marker is gone, that the new one takes the
  // same place and that no trace of "/a" is left.
  EXPECT_EQ(*again, *direct);
}

TEST(UserMenuEntry, ABundleEntryWithoutAnExecInItsMainGroupIsRefused) {
  const Bundle bundle{"/a/Halvex", "/a/Halvex/halvex", false};
  // No lines means no group, which fails in the same way as a group without Exec.
  EXPECT_FALSE(userEntry("", bundle).ok());
  EXPECT_FALSE(userEntry("[Desktop Entry]\nName=Halvex\n", bundle).ok());
  // An Exec outside the main group does not count.
  EXPECT_FALSE(userEntry("[Other]\nExec=halvex\n", bundle).ok());
  // The entry text is a good one here; the newline in the path causes the failure.
  EXPECT_FALSE(userEntry(kBundleEntry, {"/a/new\nline", "/a/new\nline/halvex", false}).ok());
}

TEST(UserMenuEntry, OnlyAMissingEntryOrOneThisProgramWroteIsReplaced) {
  EXPECT_TRUE(mayReplace(std::nullopt));
  EXPECT_TRUE(mayReplace("[Desktop Entry]\nExec=/a/halvex\nX-Halvex-Bundle=/a\n"));
  // Spaces before '=' are trimmed from the key, and the marker is enough even without an Exec
  // line.
  EXPECT_TRUE(mayReplace("[Desktop Entry]\nX-Halvex-Bundle = /a\n"));
  EXPECT_FALSE(mayReplace("[Desktop Entry]\nExec=/usr/bin/halvex --my-own\n"));
  // A commented-out marker is no key, so the entry counts as the user's.
  EXPECT_FALSE(mayReplace("[Desktop Entry]\n# X-Halvex-Bundle=/a\n"));
  // An empty file exists, unlike nullopt, and has no marker, so it is left alone.
  EXPECT_FALSE(mayReplace(""));
}

TEST(UserMenuEntry, IconsGoToTheirSizeInTheUsersHicolorTheme) {
  // The refused names each break one rule: sides that differ, a leading zero, size zero, a wrong
  // extension, no digits before the 'x', a folder in front, text after ".png", or no 'x' at all.
  const std::vector<std::pair<const char*, std::optional<std::filesystem::path>>> cases = {
      {"48x48.png", "icons/hicolor/48x48/apps/com.halvexre.desktop.png"},
      {"256x256.png", "icons/hicolor/256x256/apps/com.halvexre.desktop.png"},
      {"scalable.svg", "icons/hicolor/scalable/apps/com.halvexre.desktop.svg"},
      {"48x32.png", std::nullopt},
      {"048x048.png", std::nullopt},
      {"0x0.png", std::nullopt},
      {"48x48.svg", std::nullopt},
      {"x.png", std::nullopt},
      {"../48x48.png", std::nullopt},
      {"48x48.png.orig", std::nullopt},
      {"README", std::nullopt},
  };
  for (const auto& [name, expected] : cases)
    EXPECT_EQ(themeIconPath(name, "com.halvexre.desktop"), expected) << name;
}

}  // namespace
}  // namespace halvex::app::menu_entry
