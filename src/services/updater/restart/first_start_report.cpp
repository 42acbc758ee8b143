/*
 * Takes over descriptor 3 only after checking its kind, its peer and its greeting, then keeps two
 * descriptors for the one socket. proved() sends its byte on the first and closes it, while
 * waitForWatcher() reads the second, so waiting also works after the report.
 */
#include "services/updater/restart/first_start_report.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace halvex::updater {

FirstStartReport FirstStartReport::take() {
  FirstStartReport report;
  struct stat info {};
  if (fstat(kWatchDescriptor, &info) != 0 || !S_ISSOCK(info.st_mode)) return report;
  int type = 0;
  socklen_t length = sizeof type;
  if (getsockopt(kWatchDescriptor, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_SEQPACKET)
    return report;
  ucred peer{};
  length = sizeof peer;
  // For a socket pair the peer credentials are those of the process that created it, here expected
  // to be the parent.
  if (getsockopt(kWatchDescriptor, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.pid != getppid() ||
      peer.uid != geteuid())
    return report;
  std::array<char, kWatchGreeting.size() + 1> greeting{};
  // Peeking leaves a foreign message in its queue. The spare byte in the buffer makes a longer
  // message return 19 instead of 18, so it does not pass as the greeting.
  const ssize_t got = recv(kWatchDescriptor, greeting.data(), greeting.size(), MSG_DONTWAIT | MSG_PEEK);
  if (got != static_cast<ssize_t>(kWatchGreeting.size()) ||
      std::string_view(greeting.data(), kWatchGreeting.size()) != kWatchGreeting)
    return report;
  (void)recv(kWatchDescriptor, greeting.data(), greeting.size(), MSG_DONTWAIT);
  fcntl(kWatchDescriptor, F_SETFD, FD_CLOEXEC);
  report.fd_.reset(kWatchDescriptor);
  report.watcherEnd_.reset(fcntl(kWatchDescriptor, F_DUPFD_CLOEXEC, 0));
  return report;
}

bool FirstStartReport::waitForWatcher() const {
  if (!watcherEnd_.valid()) return false;
  // The watcher sends nothing after its greeting: the read ends when its side is closed, at its exit.
  char byte = 0;
  while (recv(watcherEnd_.get(), &byte, 1, 0) < 0 && errno == EINTR) {
  }
  return true;
}

void FirstStartReport::proved() {
  if (!fd_.valid()) return;
  (void)send(fd_.get(), &kProvedByte, 1, MSG_NOSIGNAL);
  fd_.reset();
}

}  // namespace halvex::updater
