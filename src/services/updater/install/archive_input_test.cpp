/*
 * Feeds readArchiveUpTo the same generated content twice, from a file and from a socket filled by
 * a second thread, and expects the full bytes back or a refusal, depending on the size against the
 * limit.
 */
#include "services/updater/install/archive_input.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <utility>

#include "services/updater/file_descriptor.h"
#include "services/updater/testing/fixtures.h"

namespace halvex::updater {
namespace {

// The content is the same on every run but varies from byte to byte (index 1 gives 0x9E, index 2
// gives 0x3C), so a lost or misplaced chunk shows up in the comparison.
std::string bytes(std::size_t size) {
  std::string text;
  text.reserve(size);
  for (std::size_t i = 0; i < size; ++i) text.push_back(static_cast<char>((i * 2654435761u) >> 24));
  return text;
}

// The bound is inclusive, from a file (reads as large as asked for) and from a socket (short reads), at sizes
// on either side of the reader's buffer steps.
TEST(ArchiveInput, an_archive_of_exactly_the_limit_is_read_whole_and_one_byte_more_refused) {
  testing::TempDir dir;
  for (std::size_t limit : {std::size_t{1}, std::size_t{1} << 20, (std::size_t{3} << 20) + 7}) {
    // For a limit of 1 the sizes are 0, 1, 2 and 3, so empty input is covered and accepted.
    for (const auto& [size, accepted] : {std::pair{limit - 1, true}, std::pair{limit, true},
                                         std::pair{limit + 1, false}, std::pair{2 * limit + 1, false}}) {
      const std::string archive = bytes(size);
      SCOPED_TRACE("limit " + std::to_string(limit) + ", " + std::to_string(size) + " bytes");

      const auto file = dir.path() / "archive";
      testing::writeFile(file, archive);
      UniqueFd fd(open(file.c_str(), O_RDONLY | O_CLOEXEC));
      ASSERT_TRUE(fd.valid());
      auto fromFile = readArchiveUpTo(fd.get(), limit);
      ASSERT_EQ(fromFile.ok(), accepted) << (fromFile ? "" : fromFile.error().message);
      if (accepted) {
        EXPECT_TRUE(std::string(fromFile->begin(), fromFile->end()) == archive);
      } else {
        EXPECT_EQ(fromFile.error().message, "the update archive is larger than an update may be");
      }

      int ends[2];
      ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
      UniqueFd readEnd(ends[0]);
      // Writing needs its own thread: an archive larger than the socket's buffer would block
      // send() until someone reads.
      std::thread writer([&archive, writeEnd = ends[1]] {
        std::size_t written = 0;
        while (written < archive.size()) {
          ssize_t put = send(writeEnd, archive.data() + written, archive.size() - written, MSG_NOSIGNAL);
          if (put <= 0) break;  // the reader refused and closed its end
          written += static_cast<std::size_t>(put);
        }
        // Closing gives the reader its end of input; without it the read loop would wait forever.
        close(writeEnd);
      });
      auto fromSocket = readArchiveUpTo(readEnd.get(), limit);
      // Must come before the join: after a refusal the writer may still be blocked in send(), and
      // closing this end makes that call fail so the thread can finish.
      readEnd = UniqueFd();
      writer.join();
      ASSERT_EQ(fromSocket.ok(), accepted) << (fromSocket ? "" : fromSocket.error().message);
      if (accepted) {
        EXPECT_TRUE(std::string(fromSocket->begin(), fromSocket->end()) == archive);
      }
    }
  }
}

}  // namespace
}  // namespace halvex::updater
