// Hashes a download on a second thread while the first keeps receiving.
//
// The receiving thread appends to a buffer whose storage never moves (reserved up front from the announced
// length) and calls publish() with the new size; the hasher thread hands every newly published range to
// `consume`, in order, without copying. On a fast link the receiving thread is busy decrypting, so taking
// the hashing off it keeps the download as fast as one without verification.
//
// Threads: publish() and drain() are called from the receiving thread only; `consume` runs on the hasher
// thread until drain() returns, and never after. The destructor stops the thread without hashing the rest.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <thread>

namespace halvex::updater {

class BackgroundHasher {
 public:
  using Consumer = std::function<void(std::span<const std::uint8_t>)>;

  // `base` is the start of the buffer's storage; it must stay valid and unmoved until drain() or destruction.
  BackgroundHasher(const std::uint8_t* base, Consumer consume);
  ~BackgroundHasher();
  BackgroundHasher(const BackgroundHasher&) = delete;
  BackgroundHasher& operator=(const BackgroundHasher&) = delete;

  // The first `size` bytes of the buffer are written and may be hashed.
  void publish(std::size_t size);
  // Waits until every published byte went through `consume`, then stops the thread.
  void drain();

 private:
  void run();
  void stop(bool finishPublished);

  const std::uint8_t* base_;
  Consumer consume_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t published_ = 0;
  bool closing_ = false;
  bool abandon_ = false;
  std::thread thread_;
};

}  // namespace halvex::updater
