// Building the application context on a short-lived thread with an 8 MiB stack.
//
// The context is built in one deep call over large records, deeper than a small default stack (a sanitizer
// build, or a process started with a low `ulimit -s`) can take, so the build gets a stack of its own size.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <functional>

#include "app/config/application_context.h"
#include "base/result.h"

namespace halvex::app {

inline constexpr std::size_t kContextStackSize = 8'388'608;
inline constexpr const char* kContextThreadName = "generated bridge context creation";

// pthread_create, or a stand-in that fails, for tests.
using ThreadStarter = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

// Main thread. Runs `build` on a new thread with an 8 MiB stack and waits for it. The thread carries the
// name above (the system keeps its first 15 bytes). Fatal errors end the process:
//   - the thread cannot be started: "unable to create thread with 8MiB stack" (with the system's reason);
//   - `build` fails: its error, then "the generated Bridge `Context` panicked during creation", status 101.
ApplicationContext buildContextOnLargeStack(const std::function<Result<ApplicationContext>()>& build,
                                            ThreadStarter startThread = pthread_create);

}  // namespace halvex::app
