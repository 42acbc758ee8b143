/*
 * Frames a byte archive for a pipe and reads it back. The reader takes the fixed header, checks
 * the length against the cap, then reads the body and probes for one more byte, so the order of
 * the reads is the protocol itself. A single retrying read helper serves all three.
 */
#include "services/updater/install/helper_archive_stream.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/os_error.h"

namespace halvex::updater {
namespace {

// Reads up to `size` bytes, fewer only at the stream's end: the count read, or the errno as a negative.
ssize_t readFully(int fd, std::uint8_t* data, std::size_t size) {
  std::size_t used = 0;
  while (used < size) {
    ssize_t got = read(fd, data + used, size - used);
    // A pipe may hand over less than asked, so the loop goes on from `used`; a signal (EINTR)
    // loses nothing already read.
    if (got < 0) {
      if (errno == EINTR) continue;
      return -errno;
    }
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(used);
}

}  // namespace

// Lowest byte first: 300 (0x12C) becomes 0x2C, 0x01 and six zeros.
std::array<std::uint8_t, kArchiveLengthBytes> encodeArchiveLength(std::uint64_t length) {
  std::array<std::uint8_t, kArchiveLengthBytes> encoded{};
  for (std::size_t i = 0; i < encoded.size(); ++i) encoded[i] = static_cast<std::uint8_t>(length >> (8 * i));
  return encoded;
}

Result<HelperArchive> readHelperArchive(int fd, std::size_t cap) {
  std::array<std::uint8_t, kArchiveLengthBytes> header{};
  ssize_t got = readFully(fd, header.data(), header.size());
  if (got < 0) return base::osError(static_cast<int>(-got));
  if (static_cast<std::size_t>(got) != header.size())
    return fail("the update archive's length did not arrive");
  std::uint64_t length = 0;
  for (std::size_t i = 0; i < header.size(); ++i) length |= std::uint64_t{header[i]} << (8 * i);
  // Compared as 64 bits, before the narrowing below: a length that passes fits std::size_t,
  // because the cap is one.
  if (length > cap) return fail("the update archive is larger than an update may be");

  const auto size = static_cast<std::size_t>(length);
  // Not zeroed: the pages are touched only as the bytes arrive.
  auto bytes = std::make_unique_for_overwrite<std::uint8_t[]>(size);
  got = readFully(fd, bytes.get(), size);
  if (got < 0) return base::osError(static_cast<int>(-got));
  if (static_cast<std::size_t>(got) != size)
    return fail("the update archive ended after " + std::to_string(got) + " of its " + std::to_string(size) +
                " bytes");
  // Zero bytes here means the end of the stream, so on a pipe this waits until the writer closes
  // its end.
  std::uint8_t extra = 0;
  got = readFully(fd, &extra, 1);
  if (got < 0) return base::osError(static_cast<int>(-got));
  if (got != 0) return fail("the update archive goes on past its announced length");
  return HelperArchive(std::move(bytes), size);
}

}  // namespace halvex::updater
