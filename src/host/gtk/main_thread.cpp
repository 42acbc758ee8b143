#include "host/gtk/main_thread.h"

#include <glib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <memory>
#include <utility>

#include "base/c_boundary.h"

namespace halvex::host::gtk {

// g_main_context_invoke would run the work inline when called on the main thread, which surprises callers
// that post while holding a lock; an idle source always waits for the next loop iteration.
void postToMainThread(std::function<void()> work) {
  auto* box = new std::function<void()>(std::move(work));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        base::guarded("work posted to the main thread",
                      [&] { (*static_cast<std::function<void()>*>(data))(); });
        return G_SOURCE_REMOVE;
      },
      box, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

bool onMainThread() {
  // Asked several times per page call, and a thread's answer never changes: worked out once per thread
  // rather than with two system calls per question.
  thread_local const bool isMain = static_cast<pid_t>(syscall(SYS_gettid)) == getpid();
  return isMain;
}

}  // namespace halvex::host::gtk
