/*
 * Replays lists of toolkit signals through a fresh DragTracker and compares the resulting trace
 * with an expected string. The play function stands in for the binding: it feeds each signal to
 * the matching method, obeys the schedule and cancel requests, and writes down the rest. One table
 * of cases then covers whole drags, from a plain enter and leave to drops without motion.
 */
#include "host/drag_tracker.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace halvex::host {
namespace {

// Plays toolkit signals into a tracker the way the binding does and writes down what follows: the events
// the application hears ("enter(paths)@x,y"), the data requests ("data?") and drop completions ("finish").
// "idle" is the loop becoming idle: it runs the leave check only if one is scheduled and not cancelled.
struct Signal {
  enum Kind { Motion, Drop, Data, NoData, Leave, Idle } kind;
  int x = 0;
  int y = 0;
  // The defaults let a case name a signal alone, as {S::Leave}, where position and paths play no
  // part.
  std::vector<std::string> paths = {};
};

std::string kindName(DragDropEvent::Kind kind) {
  switch (kind) {
    case DragDropEvent::Kind::Enter:
      return "enter";
    case DragDropEvent::Kind::Over:
      return "over";
    case DragDropEvent::Kind::Drop:
      return "drop";
    case DragDropEvent::Kind::Leave:
      return "leave";
  }
  // Reached only for a kind that no case above names.
  return "?";
}

std::string play(const std::vector<Signal>& signals) {
  DragTracker tracker;
  // Plays the part of the binding's idle callback: set while a leave check is waiting to run.
  bool leaveScheduled = false;
  std::string trace;
  auto record = [&](const DragTracker::Step& step) {
    // No step asks for both: motion can only cancel and leave can only schedule, so the order of
    // these two lines does not matter.
    if (step.cancelLeaveCheck) leaveScheduled = false;
    if (step.scheduleLeaveCheck) leaveScheduled = true;
    if (step.report) {
      trace += kindName(step.report->kind);
      if (!step.report->paths.empty()) {
        trace += "(";
        // A comma goes before each path but the first, which is known by the bracket just written:
        // "/a.txt" and "/b c" give "(/a.txt,/b c)".
        for (const auto& path : step.report->paths) trace += (trace.back() == '(' ? "" : ",") + path;
        trace += ")";
      }
      trace += "@" + std::to_string(step.report->x) + "," + std::to_string(step.report->y) + " ";
    }
    // These follow the report, so a completed drop reads "drop(/a)@6,7 finish".
    if (step.requestData) trace += "data? ";
    if (step.finishDrop) trace += "finish ";
  };
  for (const auto& s : signals) {
    switch (s.kind) {
      case Signal::Motion:
        record(tracker.motion(s.x, s.y));
        break;
      case Signal::Drop:
        record(tracker.drop(s.x, s.y));
        break;
      case Signal::Data:
        record(tracker.dataReceived(s.x, s.y, s.paths));
        break;
      case Signal::NoData:
        // The signal's own position is not passed on; the tracker uses the one from its last
        // motion or drop.
        record(tracker.noData());
        break;
      case Signal::Leave:
        record(tracker.leave());
        break;
      case Signal::Idle:
        // The exchange uses up the scheduled check, so a second idle in a row does nothing.
        if (std::exchange(leaveScheduled, false)) record(tracker.leaveCheck());
        break;
    }
  }
  // Each entry ends in a space; the last one is removed so that expected traces need none. An
  // empty trace has nothing to remove.
  if (!trace.empty()) trace.pop_back();
  return trace;
}

TEST(DragTracker, reports_each_drag_signal_as_the_application_hears_it) {
  using S = Signal;
  // In the drop case, the leave schedules a check, the drop at 6,7 asks for data, and its arrival
  // reports the drop and clears the inside state. The idle then runs the check, which finds no
  // drag inside and adds nothing. In the edge case, the tracker stores -3 as given and turns it
  // into 0 only when it reports, so data at -3,-1 reads "enter@0,0".
  struct Case {
    const char* name;
    std::vector<Signal> signals;
    const char* trace;
  } cases[] = {
      {"enter once the paths are known, then over, then leave after the idle",
       {{S::Motion, 10, 20},
        {S::Data, 10, 20, {"/a.txt", "/b c"}},
        {S::Motion, 11, 21},
        {S::Leave},
        {S::Idle}},
       "data? enter(/a.txt,/b c)@10,20 over@11,21 leave@11,21"},
      {"the leave that comes before every drop is not reported",
       {{S::Motion, 5, 5},
        {S::Data, 5, 5, {"/a"}},
        {S::Leave},
        {S::Drop, 6, 7},
        {S::Data, 6, 7, {"/a"}},
        {S::Idle}},
       "data? enter(/a)@5,5 data? drop(/a)@6,7 finish"},
      {"a motion before the idle cancels the leave: the pointer crossed a child's edge",
       {{S::Motion, 1, 1}, {S::Data, 1, 1}, {S::Leave}, {S::Motion, 2, 2}, {S::Idle}, {S::Motion, 3, 3}},
       "data? enter@1,1 over@2,2 over@3,3"},
      {"a second leave before the idle schedules nothing more",
       {{S::Motion, 1, 1}, {S::Data, 1, 1}, {S::Leave}, {S::Leave}, {S::Idle}, {S::Idle}},
       "data? enter@1,1 leave@1,1"},
      {"after a drop or a leave, the next motion is a new drag",
       {{S::Motion, 1, 1},
        {S::Data, 1, 1},
        {S::Drop, 1, 1},
        {S::Data, 1, 1},
        {S::Motion, 4, 4},
        {S::Data, 4, 4},
        {S::Leave},
        {S::Idle},
        {S::Motion, 5, 5}},
       "data? enter@1,1 data? drop@1,1 finish data? enter@4,4 leave@4,4 data?"},
      {"a leave without a drag inside reports nothing", {{S::Leave}, {S::Idle}}, ""},
      {"a drag that offers no files enters and drops without paths, where it last was",
       {{S::Motion, 8, 9}, {S::NoData}, {S::Motion, 10, 11}, {S::Drop, 12, 13}, {S::NoData}},
       "data? enter@8,9 over@10,11 data? drop@12,13 finish"},
      {"a drop without any motion is still a drop",
       {{S::Drop, 3, 4}, {S::Data, 3, 4, {"/x"}}},
       "data? drop(/x)@3,4 finish"},
      {"positions just outside the view count as its edge",
       {{S::Motion, -3, 7}, {S::Data, -3, -1}, {S::Motion, 2, -9}},
       "data? enter@0,0 over@2,0"},
  };
  // Each case gets its own tracker inside play, so no state carries over between them; the name
  // tells which one failed.
  for (const auto& c : cases) EXPECT_EQ(play(c.signals), c.trace) << c.name;
}

}  // namespace
}  // namespace halvex::host
