// Servers that stall, for the tests that a stalled transfer ends at the time-out meant for it: one that
// accepts connections and never answers, and routes that send their headers and then nothing, or one byte
// a second. Test-only.
#pragma once

#include <string>
#include <string_view>

#include "base/unique_fd.h"
#include "services/updater/testing/fixtures.h"

namespace halvex::updater::testing {

// A socket listening on 127.0.0.1 and a free port that never accepts: the kernel completes each TCP
// handshake, and the client then waits for a TLS answer that never comes. Closed on destruction.
class SilentListener {
 public:
  SilentListener();

  std::string url(std::string_view path) const;

 private:
  base::UniqueFd fd_;
  int port_ = 0;
};

// Registers on `server` (before its start()):
//   /headers-then-stall   status 200 and its headers, then nothing
//   /one-byte-a-second    status 200, then one byte a second
//   /vast                 status 200 announcing 10 GiB, then nothing
// Each stalls until the server stops.
void serveStalls(LoopbackServer& server);

}  // namespace halvex::updater::testing
