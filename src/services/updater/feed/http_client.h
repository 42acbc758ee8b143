// A blocking HTTPS GET over libcurl that streams the response to a sink as it arrives.
//
// Redirects are followed here rather than by libcurl, so that every URL of the chain gets its own proxy.
// Each call makes its own curl handle, so calls on different threads are independent. The sink's callbacks
// run on the calling thread, inside httpGet, in this order: onHead once (when the headers of the final
// response, the one after any redirects, are complete), then onBody for every chunk. Nothing is kept after
// return.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "services/updater/feed/proxy.h"
#include "services/updater/feed/state.h"

namespace halvex::updater {

// Redirects followed before a request fails.
inline constexpr long kMaxRedirects = 10;

struct HttpOptions {
  std::string userAgent;
  std::vector<Header> headers;
  std::chrono::milliseconds connectTimeout{std::chrono::seconds(30)};
  std::chrono::milliseconds totalTimeout{std::chrono::minutes(2)};
  long lowSpeedBytesPerSecond = 1024;
  std::chrono::seconds lowSpeedTime{60};
  // Which proxy each request goes through, first match wins: `proxy` (libcurl's proxy string), none at all
  // with `noProxy`, the resolver's answer for the request's URL, and without a resolver libcurl's own
  // reading of the proxy environment variables.
  std::optional<std::string> proxy;
  bool noProxy = false;
  std::shared_ptr<const ProxyResolver> proxyResolver;
  // PEM file of certificates trusted in addition to the system store.
  std::string extraCaFile;
  // Only ever set from the two "dangerous" settings.
  bool acceptInvalidCerts = false;
  bool acceptInvalidHostnames = false;
  // Plain http is refused (also on redirects) unless this is set.
  bool allowInsecureTransport = false;
};

struct ResponseHead {
  long status = 0;
  std::vector<Header> headers;  // of the final response, after redirects; names as sent

  // The value of the first header named `name` (case-insensitive), surrounding blanks removed.
  std::optional<std::string> header(std::string_view name) const;
};

class ResponseSink {
 public:
  virtual ~ResponseSink() = default;
  // Returns false to stop the transfer without an error (the body is not wanted).
  virtual bool onHead(const ResponseHead& head) = 0;
  // A failure stops the transfer, and httpGet returns that failure. So does an exception thrown by either
  // callback: it never leaves httpGet.
  virtual Result<void> onBody(std::span<const std::uint8_t> chunk) = 0;
};

// Checks a header name (an HTTP token) and value (no control characters but tab) before they go on the wire.
Result<void> validateHeader(const Header& header);

// Runs the GET. Fails with the HTTP client's text (connect, TLS, time-out, refused protocol, too many
// redirects, body), the proxy resolver's error, a failure of the proxy (which names the proxy), or the
// sink's error. A sink that declined the body in onHead makes this succeed. A failure after onHead was
// called is one of the response's body.
Result<void> httpGet(const std::string& url, const HttpOptions& options, ResponseSink& sink);

}  // namespace halvex::updater
