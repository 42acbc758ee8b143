// Handing work to the thread that runs the GLib main loop.
#pragma once

#include <functional>

namespace halvex::host::gtk {

// Any thread. Queues `work` on the default main context at default priority; it runs on the main thread in
// posting order and never inline. Work still queued when the loop ends is dropped.
void postToMainThread(std::function<void()> work);

// Any thread. True on the process's main thread (the one the loop must run on).
bool onMainThread();

}  // namespace halvex::host::gtk
