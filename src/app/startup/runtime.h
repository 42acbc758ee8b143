// The asynchronous runtime: a pool of worker threads with timers, shared by the whole process.
//
// Created on first use and never torn down: background tasks are not waited for, they end with the process.
// Every function here may be called from any thread.
#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/thread_pool.hpp>
#include <functional>

namespace halvex::app {

// The pool's executor, for asio::steady_timer, asio::post and co_spawn. Creates the pool on the first call.
asio::any_io_executor runtimeExecutor();

// Runs `task` once on a worker thread, detached: nobody waits for it.
void spawnDetached(std::function<void()> task);

// The number of worker threads (creates the pool on the first call).
unsigned runtimeThreadCount();

}  // namespace halvex::app
