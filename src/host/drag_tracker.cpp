/*
 * Turns drag signals into steps for the caller, using three flags and the last position. The first
 * motion or a drop asks for data, and dataReceived then reports an enter or a drop, depending on
 * whether drop came before it. A leave is only noted at first, and leaveCheck settles it later.
 */
#include "host/drag_tracker.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace halvex::host {

namespace {

// The toolkit reports positions just outside the view while the pointer crosses its edge.
std::uint32_t clampCoordinate(int value) {
  return static_cast<std::uint32_t>(std::max(value, 0));
}

}  // namespace

DragTracker::Step DragTracker::motion(int x, int y) {
  x_ = x;
  y_ = y;
  Step step;
  // Reads and clears the mark in one go, so the cancel is requested only when a check is really
  // outstanding.
  step.cancelLeaveCheck = std::exchange(leavePending_, false);
  if (!inside_) {
    inside_ = true;
    step.requestData = true;
  } else {
    step.report = event(DragDropEvent::Kind::Over, {});
  }
  return step;
}

DragTracker::Step DragTracker::drop(int x, int y) {
  x_ = x;
  y_ = y;
  // Marks the next data delivery as the drop's; without it dataReceived would report a second
  // enter.
  dropping_ = true;
  Step step;
  step.requestData = true;
  return step;
}

DragTracker::Step DragTracker::dataReceived(int x, int y, std::vector<std::string> paths) {
  x_ = x;
  y_ = y;
  if (!dropping_) return Step{.report = event(DragDropEvent::Kind::Enter, std::move(paths))};
  dropping_ = false;
  inside_ = false;
  return Step{.report = event(DragDropEvent::Kind::Drop, std::move(paths)), .finishDrop = true};
}

DragTracker::Step DragTracker::noData() {
  return dataReceived(x_, y_, {});
}

DragTracker::Step DragTracker::leave() {
  // One check is already scheduled, and it will settle this leave too.
  if (leavePending_) return {};
  leavePending_ = true;
  Step step;
  step.scheduleLeaveCheck = true;
  return step;
}

DragTracker::Step DragTracker::leaveCheck() {
  leavePending_ = false;
  // A drop still waiting for its data, or already finished, has taken the place of the leave.
  if (dropping_ || !inside_) return {};
  inside_ = false;
  return Step{.report = event(DragDropEvent::Kind::Leave, {})};
}

DragDropEvent DragTracker::event(DragDropEvent::Kind kind, std::vector<std::string> paths) const {
  return DragDropEvent{kind, std::move(paths), clampCoordinate(x_), clampCoordinate(y_)};
}

}  // namespace halvex::host
