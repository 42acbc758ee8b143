// Checking the update feed and downloading a verified release.
//
// check() and download() block on the network; call them from a worker thread of the asynchronous runtime,
// never from the main thread. Each call makes its own HTTP client and keeps nothing afterwards.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "base/semver.h"
#include "release/target.h"
#include "services/updater/feed/state.h"
#include "url/url.h"

namespace halvex::updater {

// A release that check() found newer, with what download() and install need.
struct Update {
  std::string version;         // text of the release's version
  std::string currentVersion;  // text of the running application's version
  url::Url downloadUrl;
  std::string signature;  // Base64 of the minisign signature file
  std::optional<std::string> notes;
  std::optional<std::string> pubDate;
  nlohmann::json rawJson;
  std::string target;
  std::filesystem::path bundlePath;
  // How the bundle is updated (installKindOf): release::kBundleKind by a swap, release::kDebKind by a
  // package through the package manager. The feed entry was chosen for it.
  std::string installKind{release::kBundleKind};
  UpdaterState state;  // settings, headers, timeout, proxy and limits of the check that found it
};

class Updater {
 public:
  // Made fresh for each check. Fails with "Updater does not have any endpoints set.", the unsupported
  // system or processor texts, or "Failed to determine updater package extract path.".
  static Result<Updater> make(UpdaterState state, base::Version currentVersion,
                              const std::filesystem::path& executable);

  // Asks the endpoints in order. No value: nothing to offer (status 204, or a release that is not offered).
  Result<std::optional<Update>> check() const;

  const std::string& target() const { return target_; }
  const std::filesystem::path& bundlePath() const { return bundlePath_; }
  const std::string& installKind() const { return installKind_; }

 private:
  Updater() = default;

  UpdaterState state_;
  base::Version currentVersion_;
  std::string target_;
  std::string arch_;
  std::filesystem::path bundlePath_;
  std::string installKind_;
};

// Called for every chunk as it arrives: its length, and the total when the server announced one.
using ChunkCallback = std::function<void(std::size_t chunkLength, std::optional<std::uint64_t> total)>;
using FinishCallback = std::function<void()>;

// Downloads the archive, calling onChunk per chunk and onFinish once the body is complete, and returns it
// only after its signature and signed version verified. The callbacks run on the calling thread.
Result<std::vector<std::uint8_t>> download(const Update& update, const ChunkCallback& onChunk,
                                           const FinishCallback& onFinish);

// The "Content-Length" rule: visible ASCII (and tabs) forming an unsigned 64-bit decimal, "+" allowed.
std::optional<std::uint64_t> parseContentLength(std::string_view value);

}  // namespace halvex::updater
