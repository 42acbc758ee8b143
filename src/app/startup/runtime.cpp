#include "app/startup/runtime.h"

#include <algorithm>
#include <asio/post.hpp>
#include <thread>

namespace halvex::app {

namespace {

unsigned threadCount() {
  static const unsigned count = std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
  return count;
}

asio::thread_pool& pool() {
  // Deliberately leaked: joining the workers at exit would make the process wait for a detached task that
  // the user no longer cares about once the window is gone.
  static auto* const instance = new asio::thread_pool(threadCount());
  return *instance;
}

}  // namespace

asio::any_io_executor runtimeExecutor() {
  return pool().get_executor();
}

void spawnDetached(std::function<void()> task) {
  asio::post(pool(), std::move(task));
}

unsigned runtimeThreadCount() {
  pool();
  return threadCount();
}

}  // namespace halvex::app
