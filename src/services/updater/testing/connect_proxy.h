// A forwarding HTTP proxy on the loopback interface for the HTTP client's tests: it answers CONNECT
// requests, opens the tunnel to the named loopback target and relays bytes both ways. Test-only.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/unique_fd.h"

namespace halvex::updater::testing {

class ConnectProxy {
 public:
  // With `requiredAuthorization`, a CONNECT without exactly that "Proxy-Authorization" value is answered
  // 407. Listens on 127.0.0.1 and a free port from construction on.
  explicit ConnectProxy(std::optional<std::string> requiredAuthorization = std::nullopt);
  ~ConnectProxy();
  ConnectProxy(const ConnectProxy&) = delete;
  ConnectProxy& operator=(const ConnectProxy&) = delete;

  int port() const { return port_; }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  // The target of every CONNECT received, in order, whether the tunnel was opened or not.
  std::vector<std::string> targets() const;

 private:
  void acceptLoop();
  void serve(int client);

  std::optional<std::string> requiredAuthorization_;
  base::UniqueFd listener_;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> targets_;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};

}  // namespace halvex::updater::testing
