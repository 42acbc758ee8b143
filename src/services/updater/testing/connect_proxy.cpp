/*
 * Accepts loopback connections on one thread and serves each on a thread of its own: it reads the
 * request head, records the target, checks the authorization, connects upstream, then relays bytes
 * until either side ends. The waits for connections and incoming data poll in slices of kPollMs so
 * that they notice stopping_, which lets the destructor join the threads. The recorded targets are
 * shared between threads and guarded by mutex_.
 */
#include "services/updater/testing/connect_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace halvex::updater::testing {
namespace {

// How often blocked loops look at the stop flag.
constexpr int kPollMs = 50;

// Loops because send may take only part of the bytes. MSG_NOSIGNAL turns a vanished peer into a
// false return, where SIGPIPE would by default kill the test program.
bool sendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// Reads up to the blank line that ends the request head; nothing when the peer leaves first.
std::optional<std::string> readHead(int fd, const std::atomic<bool>& stopping) {
  std::string head;
  while (head.find("\r\n\r\n") == std::string::npos) {
    pollfd ready{fd, POLLIN, 0};
    if (stopping) return std::nullopt;
    if (::poll(&ready, 1, kPollMs) <= 0) continue;
    char byte = 0;
    if (::recv(fd, &byte, 1, 0) != 1) return std::nullopt;  // one byte at a time: the tunnel follows
    head.push_back(byte);
  }
  return head;
}

std::optional<std::string> headerValue(const std::string& head, std::string_view name) {
  std::size_t line = head.find("\r\n");
  // The head ends with a blank line, so a line end is always found; after that empty line, line +
  // 2 equals the head's size and the loop stops.
  while (line != std::string::npos && line + 2 < head.size()) {
    std::size_t start = line + 2;
    std::size_t end = head.find("\r\n", start);
    std::string_view text(head.data() + start, end - start);
    auto colon = text.find(':');
    // Equal lengths are checked first, so the case-blind comparison stays inside the line and a
    // longer name with the same beginning does not match.
    if (colon != std::string_view::npos && text.substr(0, colon).size() == name.size() &&
        ::strncasecmp(text.data(), name.data(), name.size()) == 0) {
      std::string_view value = text.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
      return std::string(value);
    }
    line = end;
  }
  return std::nullopt;
}

base::UniqueFd connectLoopback(int port) {
  base::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return {};
  return fd;
}

void relay(int a, int b, const std::atomic<bool>& stopping) {
  std::array<char, 16384> buffer{};
  while (!stopping) {
    std::array<pollfd, 2> fds{{{a, POLLIN, 0}, {b, POLLIN, 0}}};
    if (::poll(fds.data(), fds.size(), kPollMs) <= 0) continue;
    for (std::size_t i = 0; i < 2; ++i) {
      // A hang-up or error sets revents too; recv then reports it once pending data is read, and
      // that ends the tunnel in both directions.
      if (fds[i].revents == 0) continue;
      ssize_t got = ::recv(fds[i].fd, buffer.data(), buffer.size(), 0);
      if (got <= 0) return;
      if (!sendAll(fds[1 - i].fd, std::string_view(buffer.data(), static_cast<std::size_t>(got)))) return;
    }
  }
}

}  // namespace

ConnectProxy::ConnectProxy(std::optional<std::string> requiredAuthorization)
    : requiredAuthorization_(std::move(requiredAuthorization)) {
  listener_.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  // The port stays 0, so the kernel picks a free one and getsockname reads it back.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (!listener_.valid() || ::bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener_.get(), 16) != 0 ||
      ::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
    std::abort();
  port_ = ntohs(address.sin_port);
  // Started last, because the thread uses the listening socket at once.
  acceptor_ = std::thread([this] { acceptLoop(); });
}

ConnectProxy::~ConnectProxy() {
  stopping_ = true;
  // The acceptor goes first: it alone adds to connections_, so the vector no longer changes while
  // its threads are joined.
  acceptor_.join();
  for (std::thread& connection : connections_) connection.join();
}

std::vector<std::string> ConnectProxy::targets() const {
  std::lock_guard lock(mutex_);
  return targets_;
}

void ConnectProxy::acceptLoop() {
  while (!stopping_) {
    pollfd ready{listener_.get(), POLLIN, 0};
    if (::poll(&ready, 1, kPollMs) <= 0) continue;
    base::UniqueFd client(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!client.valid()) continue;
    // The thread's lambda owns the client socket; serve only borrows the descriptor.
    connections_.emplace_back([this, client = std::move(client)] { serve(client.get()); });
  }
}

void ConnectProxy::serve(int client) {
  auto head = readHead(client, stopping_);
  if (!head || !head->starts_with("CONNECT ")) {
    sendAll(client, "HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n");
    return;
  }
  std::string target = head->substr(8, head->find(' ', 8) - 8);
  {
    std::lock_guard lock(mutex_);
    targets_.push_back(target);
  }
  // A missing header gives nullopt, which differs from the required value and so is answered 407
  // as well.
  if (requiredAuthorization_ && headerValue(*head, "Proxy-Authorization") != requiredAuthorization_) {
    sendAll(client,
            "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"test\"\r\n"
            "Content-Length: 0\r\n\r\n");
    return;
  }
  auto colon = target.rfind(':');
  base::UniqueFd upstream;
  if (target.starts_with("127.0.0.1:") && colon != std::string::npos)
    upstream = connectLoopback(std::atoi(target.c_str() + colon + 1));
  if (!upstream.valid()) {
    sendAll(client, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
    return;
  }
  if (sendAll(client, "HTTP/1.1 200 Connection established\r\n\r\n"))
    relay(client, upstream.get(), stopping_);
}

}  // namespace halvex::updater::testing
