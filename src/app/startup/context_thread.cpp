/*
 * Runs the context build on a joinable thread and returns its result to the waiting caller. A Job
 * on the caller's stack carries the build in and the result out; joining before reading it keeps
 * the Job alive for the thread and makes its write visible. A failed start or build ends in
 * fatalExit, so the caller receives only a complete context.
 */
#include "app/startup/context_thread.h"

#include <cerrno>
#include <optional>
#include <string>

#include "app/startup/fatal.h"
#include "base/os_error.h"

namespace halvex::app {

namespace {

struct Job {
  const std::function<Result<ApplicationContext>()>* build;
  std::optional<Result<ApplicationContext>> result;
};

void* runJob(void* raw) {
  auto* job = static_cast<Job*>(raw);
  // The kernel keeps 15 bytes of a thread name; the full name is too long to set as is.
  const std::string name(kContextThreadName);
  // The cut gives "generated bridg".
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
  job->result.emplace((*job->build)());
  return nullptr;
}

// RAII owner of a pthread attribute object.
class ThreadAttributes {
 public:
  ThreadAttributes() : ok_(pthread_attr_init(&attr_) == 0) {}
  ~ThreadAttributes() {
    if (ok_) pthread_attr_destroy(&attr_);
  }
  ThreadAttributes(const ThreadAttributes&) = delete;
  ThreadAttributes& operator=(const ThreadAttributes&) = delete;

  // Reports a failed init as EINVAL, so the caller has one status to check.
  int setStackSize(std::size_t size) { return ok_ ? pthread_attr_setstacksize(&attr_, size) : EINVAL; }
  const pthread_attr_t* get() const { return &attr_; }

 private:
  pthread_attr_t attr_{};
  bool ok_;
};

}  // namespace

ApplicationContext buildContextOnLargeStack(const std::function<Result<ApplicationContext>()>& build,
                                            ThreadStarter startThread) {
  Job job{&build, std::nullopt};
  ThreadAttributes attributes;
  // pthread calls return the error number instead of setting errno; status keeps the first failure
  // and is turned into text below.
  int status = attributes.setStackSize(kContextStackSize);
  pthread_t thread{};
  if (status == 0) status = startThread(&thread, attributes.get(), runJob, &job);
  if (status != 0) {
    fatalExit("unable to create thread with 8MiB stack: " + base::osErrorText(status));
  }
  pthread_join(thread, nullptr);
  if (!job.result || !job.result->ok()) {
    const std::string reason = job.result ? job.result->error().message : "no result";
    fatalExit(reason + "\nthe generated Bridge `Context` panicked during creation", kContextFailedStatus);
  }
  return std::move(*job.result).value();
}

}  // namespace halvex::app
