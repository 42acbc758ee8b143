// The extra mouse buttons (back and forward) as the page sees them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace halvex::host {

// One press or release of an extra button, in the page's terms.
struct ExtraButtonEvent {
  bool down = true;           // "mousedown", else "mouseup"
  int button = 3;             // 3 back, 4 forward: the DOM button number
  std::uint32_t buttons = 0;  // DOM mask of the buttons held (1 left, 2 right, 4 middle, 8 back, 16 forward)
  int detail = 1;             // click count
  double x = 0;               // pointer position in the web view, logical pixels
  double y = 0;
  bool ctrlKey = false;
  bool metaKey = false;
  bool shiftKey = false;
  bool altKey = false;
};

// The ordinary buttons held down when an extra button event arrives, as the toolkit reports them.
struct HeldButtons {
  bool primary = false;
  bool secondary = false;
  bool middle = false;
};

// The DOM `buttons` mask of an extra button event: the held ordinary buttons plus, on a press, the extra
// button itself (8 back, 16 forward). A release no longer counts the button being released.
std::uint32_t domButtonsMask(HeldButtons held, int domButton, bool down);

// The DOM button number for an X11 pointer button: 8 → 3 (back), 9 → 4 (forward); none for other buttons.
std::optional<int> domButtonForPointerButton(unsigned pointerButton);

// When presses make one multiple click: the toolkit's double-click time and distance.
struct ClickLimits {
  std::uint32_t intervalMs = 400;  // a press counts when it comes sooner than this after the previous one
  double distance = 5;             // and no farther along either axis, in logical pixels
};

// Counts clicks as the DOM `detail` does: a press of the same pointer button within the limits of the
// previous press adds one to its count, any other press starts again at 1, and a release reports the
// count of its press. Every press is fed in, so a click of another button in between breaks the series.
class ClickCounter {
 public:
  // The click count of this press. `timeMs` is the toolkit's event time, which wraps around.
  int press(unsigned pointerButton, std::uint32_t timeMs, double x, double y, ClickLimits limits);
  // The click count of the press that `pointerButton` is released from (1 when none was seen).
  int release(unsigned pointerButton) const;

 private:
  unsigned button_ = 0;
  std::uint32_t time_ = 0;
  double x_ = 0;
  double y_ = 0;
  int count_ = 0;
};

// A script that dispatches the synthetic mousedown/mouseup on the element under the pointer and, after an
// uncancelled mouseup, goes back (button 3) or forward (button 4) in history.
std::string extraButtonScript(const ExtraButtonEvent& event);

}  // namespace halvex::host
