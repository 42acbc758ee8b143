/*
 * Tests descriptor ownership against the real kernel: descriptors are opened on /dev/null, moved,
 * released or closed through their owners, and then probed by number with isOpen. Each number is
 * saved in a plain int first, because the owner forgets it once it gives the descriptor up.
 */
#include "base/unique_fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>

namespace halvex::base {
namespace {

// F_GETFD changes nothing and fails when the number is not an open descriptor.
bool isOpen(int fd) {
  return fcntl(fd, F_GETFD) != -1;
}

int openNull() {
  return open("/dev/null", O_RDONLY | O_CLOEXEC);
}

TEST(UniqueFd, ClosesExactlyOnceAcrossMoves) {
  const int fd = openNull();
  ASSERT_GE(fd, 0);
  // Declared outside the block so that it can be probed after all three owners are destroyed.
  int reused = -1;
  {
    UniqueFd first(fd);
    UniqueFd second(std::move(first));
    UniqueFd third;
    third = std::move(second);
    EXPECT_FALSE(first.valid());   // NOLINT(bugprone-use-after-move): moved-from is empty by contract
    EXPECT_FALSE(second.valid());  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(third.get(), fd);
    third.reset();
    EXPECT_FALSE(isOpen(fd));
    // The lowest free number comes back: a second close by any of the three would close this one.
    reused = openNull();
    ASSERT_EQ(reused, fd);
  }
  EXPECT_TRUE(isOpen(reused));
  ::close(reused);
}

TEST(UniqueFd, MoveAssignmentClosesWhatItHeld) {
  UniqueFd held(openNull());
  const int old = held.get();
  UniqueFd other(openNull());
  const int kept = other.get();
  held = std::move(other);
  EXPECT_FALSE(isOpen(old));
  EXPECT_EQ(held.get(), kept);
  EXPECT_TRUE(isOpen(kept));
}

TEST(UniqueFd, ReleaseHandsTheDescriptorOver) {
  int fd = -1;
  {
    UniqueFd owner(openNull());
    fd = owner.release();
    EXPECT_FALSE(owner.valid());
  }
  // Still open after the owner's destructor ran, so closing it falls to the test.
  EXPECT_TRUE(isOpen(fd));
  ::close(fd);
}

TEST(UniqueFd, CloseReportsTheErrorAndLeavesNothingToClose) {
  UniqueFd owner(openNull());
  const int fd = owner.get();
  EXPECT_EQ(owner.close(), 0);
  EXPECT_FALSE(owner.valid());
  EXPECT_FALSE(isOpen(fd));
  // A second close finds no descriptor and reports success without calling the kernel.
  EXPECT_EQ(owner.close(), 0);

  UniqueFd stale(fd);  // closed above: the kernel refuses it
  EXPECT_EQ(stale.close(), EBADF);
  EXPECT_FALSE(stale.valid());
}

TEST(UniqueFd, PipeEndsAreConnectedAndCloseOnExec) {
  Pipe pipe;
  ASSERT_TRUE(makePipe(pipe));
  EXPECT_EQ(fcntl(pipe.read.get(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  EXPECT_EQ(fcntl(pipe.write.get(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  ASSERT_EQ(::write(pipe.write.get(), "x", 1), 1);
  char c = 0;
  ASSERT_EQ(::read(pipe.read.get(), &c, 1), 1);
  EXPECT_EQ(c, 'x');
}

TEST(DirectoryStream, TakesTheDescriptorOrClosesIt) {
  const int folder = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  {
    DirectoryStream stream = openDirectoryStream(UniqueFd(folder));
    ASSERT_TRUE(stream);
    // The same number shows that the stream took over the descriptor itself and not a duplicate.
    EXPECT_EQ(dirfd(stream.get()), folder);
    EXPECT_TRUE(isOpen(folder));
  }
  EXPECT_FALSE(isOpen(folder));

  const int file = openNull();
  // Cleared so that the value checked below must come from the call.
  errno = 0;
  // /dev/null is no directory, so fdopendir refuses it and the UniqueFd passed in closes it.
  EXPECT_FALSE(openDirectoryStream(UniqueFd(file)));
  EXPECT_EQ(errno, ENOTDIR);
  EXPECT_FALSE(isOpen(file));
}

}  // namespace
}  // namespace halvex::base
