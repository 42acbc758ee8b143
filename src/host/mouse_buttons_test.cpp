#include "host/mouse_buttons.h"

#include <gtest/gtest.h>

#include <cmath>

namespace halvex::host {
namespace {

TEST(ExtraButtons, maps_only_the_back_and_forward_pointer_buttons) {
  EXPECT_EQ(domButtonForPointerButton(8), 3);
  EXPECT_EQ(domButtonForPointerButton(9), 4);
  for (unsigned other : {1u, 2u, 3u, 4u, 5u, 10u}) EXPECT_FALSE(domButtonForPointerButton(other)) << other;
}

TEST(ExtraButtons, the_buttons_mask_counts_held_buttons_and_a_pressed_extra_button) {
  struct Case {
    HeldButtons held;
    int button;
    bool down;
    std::uint32_t mask;
  } cases[] = {
      {{}, 3, true, 8},
      {{}, 4, true, 16},
      {{}, 3, false, 0},
      {{.primary = true}, 3, true, 9},
      {{.secondary = true}, 4, false, 2},
      {{.middle = true}, 4, true, 20},
      {{.primary = true, .secondary = true, .middle = true}, 3, false, 7},
  };
  for (const auto& c : cases)
    EXPECT_EQ(domButtonsMask(c.held, c.button, c.down), c.mask) << c.button << (c.down ? " down" : " up");
}

TEST(ExtraButtons, only_an_uncancelled_mouseup_moves_in_history) {
  ExtraButtonEvent back{.down = false, .button = 3};
  ExtraButtonEvent forward{.down = false, .button = 4};
  ExtraButtonEvent press{.down = true, .button = 3};
  EXPECT_NE(extraButtonScript(back).find("if (notCancelled) window.history.back();"), std::string::npos);
  EXPECT_NE(extraButtonScript(forward).find("if (notCancelled) window.history.forward();"),
            std::string::npos);
  EXPECT_EQ(extraButtonScript(press).find("history"), std::string::npos);
  EXPECT_NE(extraButtonScript(press).find("new MouseEvent('mousedown'"), std::string::npos);
}

TEST(ExtraButtons, clamps_coordinates_to_whole_unsigned_numbers) {
  struct Case {
    double in;
    const char* out;
  } cases[] = {{12.7, "12"}, {-5, "0"}, {1e12, "4294967295"}, {std::nan(""), "0"}};
  for (const auto& c : cases) {
    ExtraButtonEvent event{.x = c.in, .y = c.in};
    std::string expected = std::string("const x = ") + c.out + ", y = " + c.out + ";";
    EXPECT_NE(extraButtonScript(event).find(expected), std::string::npos) << c.in;
  }
}

}  // namespace
}  // namespace halvex::host
