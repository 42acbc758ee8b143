// The new version's side of a watched first start (first_start_watch.h).
//
// A watched start finds, as its descriptor 3, a sequenced-packet socket whose peer is its own parent
// process and which holds the watcher's greeting. Nothing a user sets (no variable, no argument) makes a
// start a watched one, and a descriptor 3 that is anything else is left alone. The report is one byte,
// sent once the main window has shown the loaded workspace page; the descriptor is close-on-exec from the
// moment it is taken, so nothing this process starts inherits it.
#pragma once

#include <string_view>

#include "base/unique_fd.h"

namespace halvex::updater {

inline constexpr int kWatchDescriptor = 3;
inline constexpr std::string_view kWatchGreeting = "halvex first start";
inline constexpr char kProvedByte = 'P';

class FirstStartReport {
 public:
  // Call first thing in main. Empty when this start is not watched.
  static FirstStartReport take();

  bool watched() const { return fd_.valid(); }
  // Tells the watcher this version proved itself; later calls do nothing. Main thread.
  void proved();
  // Returns once the watcher has closed its side, at once when this start is not watched; true when it
  // was watched. Any thread: the update task waits here before it takes the bundle's lock, which the
  // watcher holds until its process has ended where an install replaced the bundle's files in place (a
  // package's).
  bool waitForWatcher() const;

 private:
  base::UniqueFd fd_;
  base::UniqueFd watcherEnd_;  // the same socket again, read until the watcher's side closes
};

}  // namespace halvex::updater
