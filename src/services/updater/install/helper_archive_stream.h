// How the application hands a release archive to the root helper on the helper's standard input: the
// archive's length first, as 8 bytes little-endian, then exactly that many bytes, then the end of the stream.
//
// The helper runs as root on bytes an unprivileged process sends: it checks the announced length against
// its cap before it reads anything more, allocates once, and refuses a stream that ends early or goes on
// past the announced length.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "base/result.h"

namespace halvex::updater {

inline constexpr std::size_t kArchiveLengthBytes = 8;

std::array<std::uint8_t, kArchiveLengthBytes> encodeArchiveLength(std::uint64_t length);

// The archive as read, in one allocation of its announced length.
class HelperArchive {
 public:
  HelperArchive(std::unique_ptr<std::uint8_t[]> bytes, std::size_t size)
      : bytes_(std::move(bytes)), size_(size) {}
  std::span<const std::uint8_t> bytes() const { return {bytes_.get(), size_}; }

 private:
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t size_;
};

// Reads one length-prefixed archive of at most `cap` bytes from `fd` to the stream's end. Errors: "the
// update archive is larger than an update may be", "the update archive's length did not arrive", "the
// update archive ended after N of its M bytes", "the update archive goes on past its announced length", or
// the system's text.
Result<HelperArchive> readHelperArchive(int fd, std::size_t cap);

}  // namespace halvex::updater
