/*
 * Gives time-out tests a peer that stalls at a chosen point: during the TLS handshake, after the
 * headers, or within the body. The listener gets its port in its constructor and is then left
 * alone, while the routes run on the loopback server's threads. Each route waits through one
 * helper that polls the server's stopping flag, so a stalled response lets go of its thread soon
 * after shutdown begins. The server must therefore outlive the handlers, which hold it by
 * reference.
 */
#include "services/updater/testing/stalls.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace halvex::updater::testing {
namespace {

using namespace std::chrono_literals;

// Waits `duration` in short steps; false as soon as the server began to stop.
bool waitUnlessStopping(const LoopbackServer& server, std::chrono::milliseconds duration) {
  // Time is counted in sleeps, not read from a clock: 100ms is ten steps of 10ms, and a loaded
  // machine may take longer. The short step bounds how long a stop goes unnoticed.
  for (auto waited = 0ms; waited < duration; waited += 10ms) {
    if (server.stopping()) return false;
    std::this_thread::sleep_for(10ms);
  }
  // A stop that came during the last sleep is still seen here, and so is one when the duration is
  // zero.
  return !server.stopping();
}

}  // namespace

SilentListener::SilentListener() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  // The port stays zero from this initialisation, which asks the kernel to choose a free one, so
  // tests running in parallel do not collide.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The order matters: getsockname can report the chosen port only after bind, and it overwrites
  // the same address. A failed step skips the rest, leaving errno as that step set it for perror.
  if (!fd_.valid() || ::bind(fd_.get(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(fd_.get(), 16) != 0 ||
      ::getsockname(fd_.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    std::perror("silent listener");
    std::abort();
  }
  // The kernel reports the port in network byte order; url() needs the host's number.
  port_ = ntohs(address.sin_port);
}

std::string SilentListener::url(std::string_view path) const {
  // No slash is inserted between port and path, so the path must bring its own.
  return "https://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void serveStalls(LoopbackServer& server) {
  server.server().Get("/headers-then-stall", [&server](const httplib::Request&, httplib::Response& res) {
    // Returning true without writing makes httplib call the provider again, so the body stays open
    // and empty; false cancels the response.
    res.set_chunked_content_provider("application/octet-stream", [&server](size_t, httplib::DataSink&) {
      return waitUnlessStopping(server, 100ms);
    });
  });
  server.server().Get("/one-byte-a-second", [&server](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/octet-stream", [&server](size_t, httplib::DataSink& sink) {
      // A failed write, as when the client has gone, ends the response without waiting out the
      // second.
      return sink.write("{", 1) && waitUnlessStopping(server, 1000ms);
    });
  });
  server.server().Get("/vast", [&server](const httplib::Request&, httplib::Response& res) {
    // The operand is widened before the shift because the result, 10,737,418,240, does not fit in
    // 32 bits.
    constexpr std::uint64_t kTenGiB = std::uint64_t{10} << 30;
    res.set_content_provider(
        static_cast<size_t>(kTenGiB), "application/octet-stream",
        [&server](size_t, size_t, httplib::DataSink&) { return waitUnlessStopping(server, 100ms); });
  });
}

}  // namespace halvex::updater::testing
