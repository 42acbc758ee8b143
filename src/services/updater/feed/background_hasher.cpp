/*
 * Feeds a consumer from a second thread, driven by one growing byte count under the mutex.
 * Draining and destruction share one stop routine and differ only in whether published bytes are
 * still finished.
 */
#include "services/updater/feed/background_hasher.h"

namespace halvex::updater {

BackgroundHasher::BackgroundHasher(const std::uint8_t* base, Consumer consume)
    : base_(base), consume_(std::move(consume)), thread_([this] { run(); }) {}

BackgroundHasher::~BackgroundHasher() {
  stop(false);
}

void BackgroundHasher::publish(std::size_t size) {
  {
    std::lock_guard lock(mutex_);
    published_ = size;
  }
  changed_.notify_one();
}

void BackgroundHasher::drain() {
  stop(true);
}

void BackgroundHasher::stop(bool finishPublished) {
  // After drain() the thread is already joined, so the destructor's call ends here.
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
    abandon_ = !finishPublished;
  }
  changed_.notify_one();
  thread_.join();
}

void BackgroundHasher::run() {
  std::size_t hashed = 0;
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return published_ != hashed || closing_; });
    if (abandon_) return;
    // Publishes made during a consume call merge: with 100 bytes hashed and 200, then 300
    // published, the next range is bytes 100 to 299.
    std::size_t available = published_;
    if (available == hashed) return;  // closing, and everything published is hashed
    // Hash outside the lock so the receiving thread can keep publishing meanwhile.
    lock.unlock();
    consume_(std::span(base_ + hashed, available - hashed));
    hashed = available;
    lock.lock();
  }
}

}  // namespace halvex::updater
