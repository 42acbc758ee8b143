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
