#include "services/updater/commands.h"

#include <chrono>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "ipc/channel.h"
#include "services/updater/feed/updater.h"
#include "services/updater/install/install.h"

namespace halvex::updater {
namespace {

using ipc::Json;

Json describe(std::uint32_t rid, const Update& update) {
  return {{"rid", rid},
          {"currentVersion", update.currentVersion},
          {"version", update.version},
          {"date", update.pubDate ? Json(*update.pubDate) : Json()},
          {"body", update.notes ? Json(*update.notes) : Json()},
          {"rawJson", update.rawJson},
          {"downloadUrl", update.downloadUrl.href()},
          {"target", update.target}};
}

// Headers as the page sends them: the name-value pairs a Headers object yields, [[name, value], ...].
Result<std::vector<Header>> decodeHeaderPairs(const Json& value) {
  if (!value.is_array()) return ipc::invalidType(value, "a sequence of name-value pairs");
  std::vector<Header> headers;
  headers.reserve(value.size());
  for (const Json& pair : value) {
    if (!pair.is_array() || pair.size() != 2) return ipc::invalidType(pair, "a name-value pair");
    auto name = ipc::decodeJson<std::string>(pair[0]);
    if (!name) return name.error();
    auto text = ipc::decodeJson<std::string>(pair[1]);
    if (!text) return text.error();
    headers.emplace_back(std::move(*name), std::move(*text));
  }
  return headers;
}

// What a page may add to the requests of one check or download: headers and a timeout.
struct RequestOptions {
  std::vector<Header> headers;
  std::optional<std::chrono::milliseconds> timeout;

  void applyTo(UpdaterState& state) const {
    state.headers.insert(state.headers.end(), headers.begin(), headers.end());
    if (timeout) state.timeout = timeout;
  }
};

Result<RequestOptions> requestOptions(const ipc::Request& request) {
  auto headers = request.optionalArg<std::vector<Header>>("headers", decodeHeaderPairs);
  if (!headers) return headers.error();
  auto timeout = request.optionalArg<std::uint64_t>("timeout");
  if (!timeout) return timeout.error();
  RequestOptions options;
  if (*headers) options.headers = std::move(**headers);
  if (*timeout) options.timeout = std::chrono::milliseconds(**timeout);
  return options;
}

Result<std::optional<ipc::Channel>> optionalChannel(const ipc::Request& request) {
  auto value = request.optionalArg<std::string>("onEvent");
  if (!value) return value.error();
  if (!*value) return std::optional<ipc::Channel>();
  auto channel = ipc::Channel::parse(**value, request.webview, request.parked);
  if (!channel) return channel.error();
  return std::optional<ipc::Channel>(std::move(*channel));
}

// The release of a download command, with the download's own request options applied.
Result<std::pair<std::uint32_t, Update>> releaseToDownload(const std::shared_ptr<CommandState>& shared,
                                                           const ipc::Request& request) {
  auto rid = request.arg<std::uint32_t>("rid");
  if (!rid) return rid.error();
  auto options = requestOptions(request);
  if (!options) return options.error();
  auto update = shared->releases.find(*rid);
  if (!update) return fail(std::string(kUnknownRelease));
  options->applyTo(update->state);
  return std::pair{*rid, std::move(*update)};
}

// Downloads and verifies the release, reporting progress on the channel if there is one.
Result<std::vector<std::uint8_t>> downloadWithEvents(const Update& update,
                                                     const std::optional<ipc::Channel>& channel) {
  bool started = false;
  return download(
      update,
      [&](std::size_t length, std::optional<std::uint64_t> total) {
        if (!channel) return;
        if (!started) {
          started = true;
          channel->send({{"event", "Started"}, {"data", {{"contentLength", total ? Json(*total) : Json()}}}});
        }
        channel->send({{"event", "Progress"}, {"data", {{"chunkLength", length}}}});
      },
      [&] {
        if (channel) channel->send({{"event", "Finished"}});
      });
}

// Installs the archive kept for `rid`, then drops it whatever came of the install: the page forgets its
// bytes either way, so a kept archive could only be installed again after another download. Runs on a
// worker thread.
Result<void> installKept(const std::shared_ptr<CommandState>& shared, std::uint32_t rid,
                         const Update& update) {
  auto archive = shared->releases.archive(rid);
  if (!archive) return fail(std::string(kNotDownloaded));
  // No restart follows here to watch the new version's first start: the kept bundle is unlocked at once and
  // stays for the first start that proves itself to remove (kept_bundle.h).
  PreviousVersion previous;
  auto installed = updater::install(update, *archive, shared->environment.executable, previous);
  shared->releases.dropArchive(rid);
  return installed;
}

}  // namespace

std::uint32_t DownloadedBytes::add(std::uint32_t releaseRid) {
  std::lock_guard lock(mutex_);
  std::uint32_t rid = ++lastRid_;
  releases_.emplace(rid, releaseRid);
  while (releases_.size() > Releases::kKept) releases_.erase(releases_.begin());
  return rid;
}

std::optional<std::uint32_t> DownloadedBytes::releaseOf(std::uint32_t bytesRid) {
  std::lock_guard lock(mutex_);
  auto found = releases_.find(bytesRid);
  if (found == releases_.end()) return std::nullopt;
  return found->second;
}

void DownloadedBytes::drop(std::uint32_t bytesRid) {
  std::lock_guard lock(mutex_);
  releases_.erase(bytesRid);
}

void check(const std::shared_ptr<CommandState>& shared, ipc::Request request, ipc::Responder responder) {
  auto options = requestOptions(request);
  if (!options) return responder.reject(options.error());
  auto target = request.optionalArg<std::string>("target");
  if (!target) return responder.reject(target.error());
  auto stored = shared->environment.state();
  if (!stored) return responder.reject(Json(kStateUnavailable));

  UpdaterState state = *stored;
  options->applyTo(state);
  if (*target) state.target = **target;
  shared->environment.spawn([shared, state = std::move(state), responder]() mutable {
    auto updater =
        Updater::make(std::move(state), shared->environment.currentVersion, shared->environment.executable);
    if (!updater) return responder.reject(updater.error());
    auto found = updater->check();
    if (!found) return responder.reject(found.error());
    if (!*found) return responder.resolve(Json());
    std::uint32_t rid = shared->releases.add(**found);
    responder.resolve(describe(rid, **found));
  });
}

void downloadRelease(const std::shared_ptr<CommandState>& shared, ipc::Request request,
                     ipc::Responder responder) {
  auto release = releaseToDownload(shared, request);
  if (!release) return responder.reject(release.error());
  auto channel = optionalChannel(request);
  if (!channel) return responder.reject(channel.error());

  shared->environment.spawn(
      [shared, release = std::move(*release), channel = std::move(*channel), responder] {
        auto archive = downloadWithEvents(release.second, channel);
        if (!archive) return responder.reject(archive.error());
        shared->releases.keepArchive(release.first, std::move(*archive));
        responder.resolve(Json(shared->downloads.add(release.first)));
      });
}

void install(const std::shared_ptr<CommandState>& shared, ipc::Request request, ipc::Responder responder) {
  auto updateRid = request.arg<std::uint32_t>("updateRid");
  if (!updateRid) return responder.reject(updateRid.error());
  auto bytesRid = request.arg<std::uint32_t>("bytesRid");
  if (!bytesRid) return responder.reject(bytesRid.error());
  auto update = shared->releases.find(*updateRid);
  if (!update) return responder.reject(Json(kUnknownRelease));
  // The archive was verified against its own release's signature and version; installing it under another
  // release would announce a version the bytes are not.
  auto owner = shared->downloads.releaseOf(*bytesRid);
  if (!owner) return responder.reject(Json(kUnknownBytes));
  if (*owner != *updateRid) return responder.reject(Json(kBytesOfAnotherRelease));
  if (!shared->releases.archive(*updateRid)) return responder.reject(Json(kNotDownloaded));
  shared->environment.spawn(
      [shared, updateRid = *updateRid, bytesRid = *bytesRid, update = std::move(*update), responder] {
        auto installed = installKept(shared, updateRid, update);
        shared->downloads.drop(bytesRid);
        if (!installed) return responder.reject(installed.error());
        responder.resolve(Json());
      });
}

void downloadAndInstall(const std::shared_ptr<CommandState>& shared, ipc::Request request,
                        ipc::Responder responder) {
  auto release = releaseToDownload(shared, request);
  if (!release) return responder.reject(release.error());
  auto channel = optionalChannel(request);
  if (!channel) return responder.reject(channel.error());
  shared->environment.spawn(
      [shared, release = std::move(*release), channel = std::move(*channel), responder] {
        auto archive = downloadWithEvents(release.second, channel);
        if (!archive) return responder.reject(archive.error());
        shared->releases.keepArchive(release.first, std::move(*archive));
        auto installed = installKept(shared, release.first, release.second);
        if (!installed) return responder.reject(installed.error());
        responder.resolve(Json());
      });
}

}  // namespace halvex::updater
