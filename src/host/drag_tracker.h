// The states of a native drag over the web view, apart from the toolkit: which event the application hears
// for each drag signal, and which step the binding takes next.
//
// A drag is "inside" from its first motion until it leaves or drops. Its paths are only known once the
// toolkit has delivered the drag data, so the enter is reported then, not at the first motion. The toolkit
// sends a leave right before every drop, in the same dispatch as the drop, so a leave is only decided once
// the loop is idle again (leaveCheck); a motion before then cancels it (the pointer crossed a child's edge).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/window_host.h"

namespace halvex::host {

class DragTracker {
 public:
  struct Step {
    std::optional<DragDropEvent> report;  // the event for the application, if any
    bool requestData = false;             // ask the toolkit for the drag data (the paths)
    bool finishDrop = false;              // tell the toolkit the drop is complete
    bool scheduleLeaveCheck = false;      // call leaveCheck() once the loop is idle
    bool cancelLeaveCheck = false;        // the scheduled leaveCheck() must not run
  };

  Step motion(int x, int y);
  Step drop(int x, int y);
  // The drag data has arrived; `paths` are the dragged files (none when nothing file-like is dragged).
  Step dataReceived(int x, int y, std::vector<std::string> paths);
  // The drag offers no files, so there is no data to wait for: as dataReceived at the last position.
  Step noData();
  Step leave();
  Step leaveCheck();

 private:
  DragDropEvent event(DragDropEvent::Kind kind, std::vector<std::string> paths) const;

  bool inside_ = false;
  bool dropping_ = false;
  bool leavePending_ = false;
  int x_ = 0;
  int y_ = 0;
};

}  // namespace halvex::host
