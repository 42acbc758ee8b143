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

// A script that dispatches the synthetic mousedown/mouseup on the element under the pointer and, after an
// uncancelled mouseup, goes back (button 3) or forward (button 4) in history.
std::string extraButtonScript(const ExtraButtonEvent& event);

}  // namespace halvex::host
