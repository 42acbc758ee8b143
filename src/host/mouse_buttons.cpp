/*
 * Turns native back and forward button events into DOM numbers, masks and click counts, and builds
 * the JavaScript that replays them in the page. Only ClickCounter keeps state, namely the latest
 * press, so presses must reach it in order and each release after its press.
 */
#include "host/mouse_buttons.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace halvex::host {

namespace {

// Coordinates are whole numbers in 0 … 2^32-1, so an odd value from the toolkit never yields NaN or a
// negative position in the page.
std::string coordinate(double value) {
  // NaN needs the finite test, as it would slip past the comparison with 0. Otherwise 12.7 becomes
  // 12, and 1e12 is capped at 4294967295 before the cast.
  if (!std::isfinite(value) || value < 0) return "0";
  double clamped = std::min(std::floor(value), 4294967295.0);
  return std::to_string(static_cast<std::uint64_t>(clamped));
}

const char* flag(bool value) {
  return value ? "true" : "false";
}

}  // namespace

std::optional<int> domButtonForPointerButton(unsigned pointerButton) {
  if (pointerButton == 8) return 3;
  if (pointerButton == 9) return 4;
  return std::nullopt;
}

std::uint32_t domButtonsMask(HeldButtons held, int domButton, bool down) {
  std::uint32_t mask = 0;
  if (held.primary) mask |= 1;
  if (held.secondary) mask |= 2;
  if (held.middle) mask |= 4;
  // Any button other than 3 counts as forward. With the primary button held, pressing 3 gives 1 |
  // 8 = 9.
  if (down) mask |= domButton == 3 ? 8u : 16u;
  return mask;
}

int ClickCounter::press(unsigned pointerButton, std::uint32_t timeMs, double x, double y,
                        ClickLimits limits) {
  // Unsigned subtraction survives the clock's wrap: from 0xFFFFFF00 to 0x40 is 0x140, or 320 ms.
  // The time limit is exclusive, the distance limit inclusive.
  const bool continues = count_ > 0 && pointerButton == button_ &&
                         static_cast<std::uint32_t>(timeMs - time_) < limits.intervalMs &&
                         std::abs(x - x_) <= limits.distance && std::abs(y - y_) <= limits.distance;
  // At the largest int the count restarts at 1 instead of overflowing.
  count_ = continues && count_ < std::numeric_limits<int>::max() ? count_ + 1 : 1;
  // Stored even when the series restarts, so the next press is measured from this one, not from
  // the first of the series.
  button_ = pointerButton;
  time_ = timeMs;
  x_ = x;
  y_ = y;
  return count_;
}

int ClickCounter::release(unsigned pointerButton) const {
  return count_ > 0 && pointerButton == button_ ? count_ : 1;
}

std::string extraButtonScript(const ExtraButtonEvent& event) {
  std::string x = coordinate(event.x);
  std::string y = coordinate(event.y);
  std::string type = event.down ? "mousedown" : "mouseup";
  std::string button = std::to_string(event.button);
  std::string script;
  script += "(() => {";
  script += "const x = " + x + ", y = " + y + ";";
  // elementFromPoint gives null outside the viewport, hence the fallback to the root element.
  script += "const target = document.elementFromPoint(x, y) || document.documentElement;";
  script += "const event = new MouseEvent('" + type + "', {view: window, bubbles: true, cancelable: true, ";
  script += "composed: true, button: " + button + ", buttons: " + std::to_string(event.buttons) + ", ";
  script += "detail: " + std::to_string(event.detail) + ", clientX: x, clientY: y, ";
  script += "screenX: x + window.screenX, screenY: y + window.screenY, ";
  script += std::string("ctrlKey: ") + flag(event.ctrlKey) + ", metaKey: " + flag(event.metaKey) +
            ", shiftKey: " + flag(event.shiftKey) + ", altKey: " + flag(event.altKey) + "});";
  // MouseEvent derives these from the client position and the scroll offset; the event reports the
  // position inside the web view in every field.
  script += "for (const key of ['x', 'y', 'layerX', 'layerY', 'pageX', 'pageY']) ";
  // Own properties shadow the prototype's read-only accessors, which plain assignment could not
  // change.
  script += "Object.defineProperty(event, key, {value: key.endsWith('X') || key === 'x' ? x : y});";
  script += "event.cancelBubble = false;";
  // False once a listener has called preventDefault, which holds back the history move below.
  script += "const notCancelled = target.dispatchEvent(event);";
  if (!event.down) {
    script += "if (notCancelled) window.history.";
    script += event.button == 3 ? "back();" : "forward();";
  }
  script += "})();";
  return script;
}

}  // namespace halvex::host
