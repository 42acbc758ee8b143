/*
 * Covers the path of an extra button event from its native number to the generated script.
 * Mapping, mask and click counting are checked by value, while the script is only searched for
 * expected fragments and never run. Click counting is driven by step lists that replay presses and
 * releases through a counter, with the expected count beside each step.
 */
#include "host/mouse_buttons.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace halvex::host {
namespace {

TEST(ExtraButtons, maps_only_the_back_and_forward_pointer_buttons) {
  EXPECT_EQ(domButtonForPointerButton(8), 3);
  EXPECT_EQ(domButtonForPointerButton(9), 4);
  for (unsigned other : {1u, 2u, 3u, 4u, 5u, 10u}) EXPECT_FALSE(domButtonForPointerButton(other)) << other;
}

// The masks are sums of the held bits: middle with forward pressed is 4 + 16 = 20. The release
// rows show that the extra button's own bit is gone by then, so all three ordinary buttons give 1
// + 2 + 4 = 7.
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

// `detail` is the click count, as the toolkit's double-click time and distance make it.
TEST(ExtraButtons, the_click_count_grows_with_quick_near_presses_of_one_button) {
  // For a release only the button and the count matter, because release() takes neither time nor
  // position.
  struct Step {
    bool down;
    unsigned button;
    std::uint32_t time;
    double x, y;
    int count;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  const ClickLimits limits{.intervalMs = 400, .distance = 5};
  // Several rows sit on the limits. A gap of 399 ms continues a series while 1400 - 1000 = 400
  // does not; a move of exactly 5 counts, but 5.5 across or 6 down starts again. In the triple
  // click each press is compared with the one before it. The wrap row spans 320 ms.
  const Case cases[] = {
      {"a single click", {{true, 8, 1000, 10, 10, 1}, {false, 8, 1050, 10, 10, 1}}},
      {"a double click, both releases report their press",
       {{true, 8, 1000, 10, 10, 1},
        {false, 8, 1050, 10, 10, 1},
        {true, 8, 1200, 12, 8, 2},
        {false, 8, 1250, 12, 8, 2}}},
      {"a triple and a fourth click",
       {{true, 9, 0, 0, 0, 1},
        {true, 9, 399, 5, 5, 2},
        {true, 9, 700, 0, 0, 3},
        {true, 9, 800, 5, 0, 4},
        {false, 9, 850, 5, 0, 4}}},
      {"too late", {{true, 8, 1000, 10, 10, 1}, {true, 8, 1400, 10, 10, 1}}},
      {"too far across", {{true, 8, 1000, 10, 10, 1}, {true, 8, 1100, 15.5, 10, 1}}},
      {"too far down", {{true, 8, 1000, 10, 10, 1}, {true, 8, 1100, 10, 4, 1}}},
      {"another extra button",
       {{true, 8, 1000, 10, 10, 1}, {true, 9, 1100, 10, 10, 1}, {true, 9, 1200, 10, 10, 2}}},
      {"an ordinary click in between",
       {{true, 8, 1000, 10, 10, 1}, {true, 1, 1050, 10, 10, 1}, {true, 8, 1100, 10, 10, 1}}},
      {"a release of a button whose press was not seen",
       {{true, 8, 1000, 10, 10, 1}, {false, 9, 1010, 0, 0, 1}}},
      {"across the event clock's wrap", {{true, 8, 0xFFFFFF00u, 10, 10, 1}, {true, 8, 0x40, 10, 10, 2}}},
  };
  for (const Case& c : cases) {
    // A fresh counter for each case, so no series carries over from the previous one.
    ClickCounter counter;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      const int count = step.down ? counter.press(step.button, step.time, step.x, step.y, limits)
                                  : counter.release(step.button);
      EXPECT_EQ(count, step.count) << c.what << ", step " << i;
    }
  }
  ExtraButtonEvent tripleUp{.down = false, .button = 3, .detail = 3};
  // The comma in the searched text keeps a longer number such as 30 from matching.
  EXPECT_NE(extraButtonScript(tripleUp).find("detail: 3,"), std::string::npos);
}

TEST(ExtraButtons, only_an_uncancelled_mouseup_moves_in_history) {
  ExtraButtonEvent back{.down = false, .button = 3};
  ExtraButtonEvent forward{.down = false, .button = 4};
  ExtraButtonEvent press{.down = true, .button = 3};
  EXPECT_NE(extraButtonScript(back).find("if (notCancelled) window.history.back();"), std::string::npos);
  EXPECT_NE(extraButtonScript(forward).find("if (notCancelled) window.history.forward();"),
            std::string::npos);
  // A press must not mention history at all, as navigation belongs to the release alone.
  EXPECT_EQ(extraButtonScript(press).find("history"), std::string::npos);
  EXPECT_NE(extraButtonScript(press).find("new MouseEvent('mousedown'"), std::string::npos);
}

// One input feeds both axes, so a single search checks both: 12.7 is rounded down, -5 and NaN
// become 0, and 1e12 stops at the largest 32-bit value.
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
