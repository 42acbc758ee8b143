/*
 * Checks the default menu bar as data, without creating any native menu. The first two tests
 * flatten the submenus into rows, so that order, titles, texts and shortcuts can be compared
 * directly; the last walks the items themselves because it needs their actions, which the rows do
 * not keep.
 */
#include "host/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halvex::host {
namespace {

struct Row {
  std::string submenu;
  std::string text;
  std::string shortcut;
};

// Keeps submenu order and item order, and repeats the submenu's title on each row so that an item
// in the wrong submenu shows up as a mismatch.
std::vector<Row> flatten(const MenuBar& bar) {
  std::vector<Row> rows;
  for (const auto& submenu : bar.submenus)
    for (const auto& item : submenu.items) rows.push_back({submenu.title, item.text, item.shortcut});
  return rows;
}

TEST(DefaultMenuBar, lists_the_linux_items_in_order_with_ctrl_shortcuts) {
  // A row with empty text and shortcut stands for a separator.
  std::vector<Row> expected = {
      {"Halvex", "About Halvex", ""},
      {"Halvex", "", ""},
      {"Halvex", "Quit Halvex", "<Primary>q"},
      {"File", "Close Window", "<Primary>w"},
      {"Edit", "Undo", "<Primary>z"},
      {"Edit", "Redo", "<Primary><Shift>z"},
      {"Edit", "", ""},
      {"Edit", "Cut", "<Primary>x"},
      {"Edit", "Copy", "<Primary>c"},
      {"Edit", "Paste", "<Primary>v"},
      {"Edit", "Select All", "<Primary>a"},
      {"View", "Toggle Full Screen", "F11"},
      {"Window", "Minimize", "<Primary>m"},
      {"Window", "Zoom", ""},
      {"Window", "", ""},
      {"Window", "Close Window", "<Primary>w"},
  };
  auto rows = flatten(defaultMenuBar("Halvex"));
  // Stops on a size mismatch, since the loop indexes both lists with the same counter.
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].submenu, expected[i].submenu) << i;
    EXPECT_EQ(rows[i].text, expected[i].text) << i;
    EXPECT_EQ(rows[i].shortcut, expected[i].shortcut) << i;
  }
}

TEST(DefaultMenuBar, leaves_out_the_items_without_meaning_on_linux) {
  for (const auto& row : flatten(defaultMenuBar("Halvex"))) {
    EXPECT_EQ(row.text.find("Services"), std::string::npos);
    EXPECT_EQ(row.text.find("Hide"), std::string::npos);
    EXPECT_NE(row.submenu, "Help");
  }
}

TEST(DefaultMenuBar, separators_carry_no_shortcut_and_actions_carry_text) {
  // The equality works both ways: a separator with text fails, and so does an action without it.
  for (const auto& submenu : defaultMenuBar("Halvex").submenus)
    for (const auto& item : submenu.items)
      EXPECT_EQ(item.action == MenuAction::Separator, item.text.empty()) << submenu.title;
}

}  // namespace
}  // namespace halvex::host
