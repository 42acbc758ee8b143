// Which proxy an updater request goes through: the neutral interface to the desktop's proxy settings, and
// the translation of its answers into what the HTTP client hands libcurl.
//
// The web view asks the desktop for the proxy of each URL it loads; the updater asks the same resolver, so
// that the feed and the archive are reached wherever the workspace is. The platform binding (../gtk/) answers
// with GIO's default resolver; headless code and tests see only this header.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace halvex::updater {

class ProxyResolver {
 public:
  virtual ~ProxyResolver() = default;
  // The proxies for `url` as URIs, most preferred first; "direct://" means none. May block for a long time
  // (a proxy auto-configuration file may be fetched and run): call it from a worker thread, never from the
  // main thread. Safe to call from several threads at once.
  virtual Result<std::vector<std::string>> lookup(const std::string& url) const = 0;
};

// The platform's resolver (../gtk/): GIO's default proxy resolver, the web view's. Call on the main thread.
std::shared_ptr<const ProxyResolver> createSystemProxyResolver();

// One proxy in libcurl's terms.
struct CurlProxy {
  // "scheme://host:port" for CURLOPT_PROXY, without credentials; empty for a direct connection.
  std::string address;
  // Percent-decoded, for CURLOPT_PROXYUSERNAME and CURLOPT_PROXYPASSWORD; never written to a log.
  std::optional<std::string> username;
  std::optional<std::string> password;

  bool direct() const { return address.empty(); }
  bool operator==(const CurlProxy&) const = default;
};

// Translates one answer of a resolver. "direct://" is a direct connection; http, https, socks4, socks4a,
// socks5 and socks5h proxies keep their host and port. GIO's socks5 proxies are told the host name, not an
// address, so socks5 becomes libcurl's socks5h; "socks" (a SOCKS server of unknown version) is taken as
// socks5h too. Fails for any other scheme and for a URI that is not scheme://[user[:password]@]host[:port].
Result<CurlProxy> curlProxyFor(std::string_view uri);

// The first answer that curlProxyFor accepts; the later ones are not tried when it fails. Without a usable
// answer, fails with the first answer's refusal (which names its scheme, never its credentials).
Result<CurlProxy> firstUsableProxy(const std::vector<std::string>& answers);

}  // namespace halvex::updater
