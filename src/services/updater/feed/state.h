// The updater state: what the service's setup hook stores and every check reads.
//
// A plain value; build it once at start-up, then share it read-only (copies are cheap enough for a check).
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "services/updater/feed/proxy.h"
#include "services/updater/settings.h"

namespace halvex::updater {

using Header = std::pair<std::string, std::string>;

// Bounds that keep a hostile or broken feed from hanging the update task or exhausting memory. The defaults
// are the production values; tests shrink them to exercise the limits without waiting.
struct TransferLimits {
  std::chrono::milliseconds connectTimeout{std::chrono::seconds(30)};
  // A transfer slower than lowSpeedBytesPerSecond for lowSpeedTime is abandoned (a stalled server).
  long lowSpeedBytesPerSecond = 1024;
  std::chrono::seconds lowSpeedTime{60};
  // Whole-transfer ceilings: a server that drips just fast enough to pass the low-speed check still ends.
  std::chrono::milliseconds manifestTimeout{std::chrono::minutes(2)};
  std::chrono::milliseconds downloadTimeout{std::chrono::hours(2)};
  // A release manifest is a few KiB; a 1 MiB ceiling leaves room for long notes and many platforms.
  std::size_t maxManifestBytes = std::size_t{1} << 20;
  // The archive is held in memory whole, so its size is capped (our bundle is well under 200 MiB).
  std::size_t maxArchiveBytes = std::size_t{1} << 30;
};

struct UpdaterState {
  UpdaterSettings settings;
  std::optional<std::string> target;                 // custom platform key; none in this program
  std::vector<Header> headers;                       // extra request headers; none in this program
  std::optional<std::chrono::milliseconds> timeout;  // whole-request timeout overriding the limits; none here
  // A configured proxy, and the flag that disables proxies: both win over the desktop's proxy settings.
  std::optional<std::string> proxy;  // none in this program
  bool noProxy = false;
  // The desktop's proxy settings, asked for every request; null: libcurl reads the proxy environment.
  std::shared_ptr<const ProxyResolver> proxyResolver;
  // PEM file trusted in addition to the system store (the builder's trusted certificate; empty in releases).
  std::string trustedCertificateFile;
  TransferLimits limits;
};

// Builds the state from serviceConfig("updater") and the platform's proxy resolver (may be null); a missing
// section is decoded as null. Any decoding or validation failure comes back as "Error deserializing
// 'plugins.updater' within your Bridge configuration: {error}".
Result<UpdaterState> loadUpdaterState(const nlohmann::json* section, std::string_view trustedCertificateFile,
                                      std::shared_ptr<const ProxyResolver> proxyResolver = nullptr);

}  // namespace halvex::updater
