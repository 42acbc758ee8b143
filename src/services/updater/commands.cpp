/*
 * Answers the page's requests to look for a release, download it, install it, or do the last two
 * in one go. A found release is stored under a rid that the page sends back; its verified archive
 * is kept under that same rid, while the page receives a second rid standing for the bytes.
 * Lookups and refusals that need no network happen in the calling thread, and the slow work goes
 * through environment.spawn. The spawned lambdas hold their own copies of `shared` and the
 * responder, so they outlive the call, and every path settles the responder once.
 */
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

// An absent date or body is sent as null rather than left out, so the page finds the same keys in
// each description.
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
  // One bad element fails the whole list, so a request never goes out with part of its headers. An
  // empty array is valid and adds nothing.
  if (!value.is_array()) return ipc::invalidType(value, "a sequence of name-value pairs");
  std::vector<Header> headers;
  headers.reserve(value.size());
  for (const Json& pair : value) {
    // [["Accept", "a"], ["Accept", "b"]] gives two headers in that order, repeats included;
    // [["Accept"]] is refused because a pair has exactly two members.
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

  // Headers are appended behind those already in the state and replace none of them, whereas a
  // timeout takes the place of the configured one. Without a timeout the configured one stays.
  void applyTo(UpdaterState& state) const {
    state.headers.insert(state.headers.end(), headers.begin(), headers.end());
    if (timeout) state.timeout = timeout;
  }
};

// Absent headers and an empty list end up the same. An absent timeout differs from 0, which is
// passed on as a timeout of zero milliseconds.
RequestOptions requestOptions(std::optional<std::vector<Header>> headers,
                              std::optional<std::uint64_t> timeout) {
  RequestOptions options;
  if (headers) options.headers = std::move(*headers);
  if (timeout) options.timeout = std::chrono::milliseconds(*timeout);
  return options;
}

ipc::ArgType<std::vector<Header>> headerPairs() {
  return ipc::argType<std::vector<Header>>("[name, value][]", decodeHeaderPairs);
}
ipc::ArgType<std::uint64_t> milliseconds() {
  return ipc::argType<std::uint64_t>("u64 milliseconds", ipc::decodeJson<std::uint64_t>);
}
constexpr std::string_view kNoHeaders = "none added";
constexpr std::string_view kConfiguredTimeout = "the configured timeout";

// The release of a download command, with the download's own request options applied.
Result<Update> releaseToDownload(const std::shared_ptr<CommandState>& shared, DownloadArgs& args) {
  // An unknown rid is refused before the options are applied, and thus before a caller spawns any
  // work.
  auto update = shared->releases.find(args.rid);
  if (!update) return fail(std::string(kUnknownRelease));
  requestOptions(std::move(args.headers), args.timeout).applyTo(update->state);
  return std::move(*update);
}

// Downloads and verifies the release, reporting progress on the channel if there is one.
Result<std::vector<std::uint8_t>> downloadWithEvents(const Update& update,
                                                     const std::optional<ipc::Channel>& channel) {
  // The callbacks capture this local by reference, so they must not be called after download has
  // returned.
  bool started = false;
  return download(
      update,
      [&](std::size_t length, std::optional<std::uint64_t> total) {
        if (!channel) return;
        // The first chunk sends Started and then its own Progress. For chunks of 1000, 1000 and
        // 500 bytes out of 2500, the page sees Started with 2500 followed by three Progress
        // events; with an unknown total, contentLength is null.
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
  // Looked up again although install has already checked, because the archive may have gone
  // between that check and this worker's turn.
  auto archive = shared->releases.archive(rid);
  if (!archive) return fail(std::string(kNotDownloaded));
  // No restart follows here to watch the new version's first start: the kept bundle is unlocked at once and
  // stays for the first start that proves itself to remove (kept_bundle.h).
  PreviousVersion previous;
  auto installed = updater::install(update, *archive, shared->environment.executable, previous);
  // The drop comes after the install, which reads the archive, and before the result is returned,
  // so that a failure drops it as well.
  shared->releases.dropArchive(rid);
  return installed;
}

}  // namespace

ipc::ArgFields<CheckArgs> CheckArgs::fields() {
  // All three may be left out; the check then runs with the stored headers, timeout and target
  // unchanged.
  return {ipc::optionalArg(&CheckArgs::headers, "headers", kNoHeaders, headerPairs()),
          ipc::optionalArg(&CheckArgs::timeout, "timeout", kConfiguredTimeout, milliseconds()),
          ipc::optionalArg(&CheckArgs::target, "target", "the running system")};
}

ipc::ArgFields<DownloadArgs> DownloadArgs::fields() {
  // Shared by download and download_and_install. Only the rid is required; without onEvent the
  // download runs silently.
  return {ipc::arg(&DownloadArgs::rid, "rid"),
          ipc::optionalArg(&DownloadArgs::headers, "headers", kNoHeaders, headerPairs()),
          ipc::optionalArg(&DownloadArgs::timeout, "timeout", kConfiguredTimeout, milliseconds()),
          ipc::optionalArg(&DownloadArgs::onEvent, "onEvent", "no progress events", ipc::channelType())};
}

ipc::ArgFields<InstallArgs> InstallArgs::fields() {
  return {ipc::arg(&InstallArgs::updateRid, "updateRid"), ipc::arg(&InstallArgs::bytesRid, "bytesRid")};
}

// Links a new bytes rid to the release it was downloaded for. If lastRid_ is 4, add(9) returns 5
// and records 5 for release 9. Counting and inserting under one lock keeps two workers from
// getting the same rid, and a second download of one release gets a rid of its own.
std::uint32_t DownloadedBytes::add(std::uint32_t releaseRid) {
  std::lock_guard lock(mutex_);
  std::uint32_t rid = ++lastRid_;
  releases_.emplace(rid, releaseRid);
  while (releases_.size() > Releases::kKept) releases_.erase(releases_.begin());
  return rid;
}

// Empty when the rid was never given out or its entry has since been removed; install treats both
// as unknown bytes.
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

void check(const std::shared_ptr<CommandState>& shared, CheckArgs args, ipc::Request,
           ipc::Responder responder) {
  auto stored = shared->environment.state();
  if (!stored) return responder.reject(Json(kStateUnavailable));

  // Works on a copy, so the headers, timeout and target of this request affect this check alone.
  UpdaterState state = *stored;
  requestOptions(std::move(args.headers), args.timeout).applyTo(state);
  if (args.target) state.target = std::move(*args.target);
  // The lambda is mutable so that the state can be moved into Updater::make; in a const lambda the
  // captured state could not be moved from.
  shared->environment.spawn([shared, state = std::move(state), responder]() mutable {
    auto updater =
        Updater::make(std::move(state), shared->environment.currentVersion, shared->environment.executable);
    if (!updater) return responder.reject(updater.error());
    auto found = updater->check();
    if (!found) return responder.reject(found.error());
    // Finding no update is a success that resolves with null; only a failed check rejects.
    if (!*found) return responder.resolve(Json());
    // The release is stored before its description is sent, so the rid is already valid when the
    // page uses it.
    std::uint32_t rid = shared->releases.add(**found);
    responder.resolve(describe(rid, **found));
  });
}

void downloadRelease(const std::shared_ptr<CommandState>& shared, DownloadArgs args, ipc::Request,
                     ipc::Responder responder) {
  auto release = releaseToDownload(shared, args);
  if (!release) return responder.reject(release.error());

  // The rid, release and channel are taken into the lambda because `args` ends with this call,
  // before the download is done.
  shared->environment.spawn(
      [shared, rid = args.rid, release = std::move(*release), channel = std::move(args.onEvent), responder] {
        auto archive = downloadWithEvents(release, channel);
        if (!archive) return responder.reject(archive.error());
        // The archive is kept before its bytes rid is made and sent, so a page that answers with
        // an install at once will find it.
        shared->releases.keepArchive(rid, std::move(*archive));
        responder.resolve(Json(shared->downloads.add(rid)));
      });
}

// Every refusal here comes before the spawn and leaves the kept archive and the bytes rid as they
// were, so a call with a wrong rid can be repeated with the right one.
void install(const std::shared_ptr<CommandState>& shared, InstallArgs args, ipc::Request,
             ipc::Responder responder) {
  const std::uint32_t updateRid = args.updateRid;
  const std::uint32_t bytesRid = args.bytesRid;
  auto update = shared->releases.find(updateRid);
  if (!update) return responder.reject(Json(kUnknownRelease));
  // The archive was verified against its own release's signature and version; installing it under another
  // release would announce a version the bytes are not.
  auto owner = shared->downloads.releaseOf(bytesRid);
  if (!owner) return responder.reject(Json(kUnknownBytes));
  // If bytes rid 7 came from release 1, a request with updateRid 2 and bytesRid 7 stops here.
  if (*owner != updateRid) return responder.reject(Json(kBytesOfAnotherRelease));
  // The bytes rid can outlast the archive: after two downloads of one release, installing through
  // the first rid drops the archive kept for that release, and the second rid then ends here.
  if (!shared->releases.archive(updateRid)) return responder.reject(Json(kNotDownloaded));
  shared->environment.spawn([shared, updateRid, bytesRid, update = std::move(*update), responder] {
    auto installed = installKept(shared, updateRid, update);
    // Dropped after a failure too, in step with installKept dropping the archive; another attempt
    // needs a new download.
    shared->downloads.drop(bytesRid);
    if (!installed) return responder.reject(installed.error());
    responder.resolve(Json());
  });
}

void downloadAndInstall(const std::shared_ptr<CommandState>& shared, DownloadArgs args, ipc::Request,
                        ipc::Responder responder) {
  auto release = releaseToDownload(shared, args);
  if (!release) return responder.reject(release.error());
  shared->environment.spawn(
      [shared, rid = args.rid, release = std::move(*release), channel = std::move(args.onEvent), responder] {
        auto archive = downloadWithEvents(release, channel);
        if (!archive) return responder.reject(archive.error());
        // No bytes rid is made, since the page never handles this archive. It is kept only so that
        // installKept can find it under the release's rid and drop it afterwards.
        shared->releases.keepArchive(rid, std::move(*archive));
        auto installed = installKept(shared, rid, release);
        if (!installed) return responder.reject(installed.error());
        responder.resolve(Json());
      });
}

}  // namespace halvex::updater
