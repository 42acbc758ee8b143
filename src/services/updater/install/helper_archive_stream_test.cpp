/*
 * Feeds hand-built streams to the archive reader and checks either the bytes it returns or the
 * exact error text. The table of cases goes through a regular file, whose end is the stream's end.
 * The second test uses a pipe with its writer left open, which shows how much was consumed.
 */
#include "services/updater/install/helper_archive_stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "base/unique_fd.h"
#include "services/updater/testing/fixtures.h"

namespace halvex::updater {
namespace {

// Built from iterators, not from a C string, because most lengths here contain zero bytes: 16 is
// 0x10 followed by seven zeros.
std::string lengthOf(std::uint64_t length) {
  const auto encoded = encodeArchiveLength(length);
  return {encoded.begin(), encoded.end()};
}

TEST(HelperArchiveStream, the_announced_length_is_checked_against_the_cap_and_then_read_exactly) {
  constexpr std::size_t kCap = 16;
  const std::string full(kCap, 'a');
  struct Case {
    const char* name;
    std::string stream;
    const char* error;  // nullptr: read, and it holds `expected`
    std::string expected;
  };
  // The cases sit on both sides of each limit. With a cap of 16, announcing 16 or 15 passes with
  // matching bytes and 17 fails even though all 17 bytes are there. Announcing 16 but sending 15
  // ends early; announcing 15 but sending 16 leaves one byte for the final probe to find.
  const Case cases[] = {
      {"exactly the cap", lengthOf(kCap) + full, nullptr, full},
      {"one under the cap", lengthOf(kCap - 1) + full.substr(1), nullptr, full.substr(1)},
      {"nothing at all announced as nothing", lengthOf(0), nullptr, ""},
      {"one over the cap, with the bytes", lengthOf(kCap + 1) + full + "a",
       "the update archive is larger than an update may be", ""},
      {"the largest length", lengthOf(~std::uint64_t{0}) + full,
       "the update archive is larger than an update may be", ""},
      {"a length that stops short", lengthOf(kCap).substr(0, 7), "the update archive's length did not arrive",
       ""},
      {"an empty stream", "", "the update archive's length did not arrive", ""},
      {"one byte fewer than announced", lengthOf(kCap) + full.substr(1),
       "the update archive ended after 15 of its 16 bytes", ""},
      {"one byte more than announced", lengthOf(kCap - 1) + full,
       "the update archive goes on past its announced length", ""},
  };
  testing::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = dir.path() / "stream";
    // Each case gets its own contents and a new descriptor, so reading starts at offset 0.
    testing::writeFile(file, c.stream);
    base::UniqueFd fd(open(file.c_str(), O_RDONLY | O_CLOEXEC));
    auto read = readHelperArchive(fd.get(), kCap);
    if (c.error == nullptr) {
      ASSERT_TRUE(read.ok()) << read.error().message;
      const auto bytes = read->bytes();
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.expected);
    } else {
      ASSERT_FALSE(read.ok());
      EXPECT_EQ(read.error().message, c.error);
    }
  }
}

TEST(HelperArchiveStream, a_length_over_the_cap_is_refused_before_anything_more_is_read) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  base::UniqueFd reader(fds[0]);
  base::UniqueFd writer(fds[1]);
  const std::string stream = lengthOf(17) + "what follows";
  // This small stream fits in the pipe's buffer, so one thread can write it all before it reads.
  ASSERT_EQ(write(writer.get(), stream.data(), stream.size()), static_cast<ssize_t>(stream.size()));
  auto read = readHelperArchive(reader.get(), 16);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().message, "the update archive is larger than an update may be");
  // The writer is still open, so a read past the length would have blocked; what follows is still there.
  std::string rest(64, '\0');
  // "what follows" is 12 bytes; had the reader taken even one byte past the header, the count
  // would be lower. The `::` is needed because the local `read` hides the system call.
  ASSERT_EQ(::read(reader.get(), rest.data(), rest.size()), 12);
  EXPECT_EQ(rest.substr(0, 12), "what follows");
}

}  // namespace
}  // namespace halvex::updater
