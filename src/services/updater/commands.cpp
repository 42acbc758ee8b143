#include "services/updater/commands.h"

#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "ipc/channel.h"
#include "services/updater/install.h"
#include "services/updater/updater.h"

namespace halvex::updater {
namespace {

using ipc::Json;

// Releases found by check, by rid, with their archive once downloaded. Only the latest few are kept, so
// a page that checks in a loop cannot pile up archives.
class Releases {
 public:
  static constexpr std::size_t kKept = 4;

  std::uint32_t add(Update update) {
    std::lock_guard lock(mutex_);
    std::uint32_t rid = ++lastRid_;
    entries_.emplace(rid, Entry{std::move(update), nullptr});
    while (entries_.size() > kKept) entries_.erase(entries_.begin());
    return rid;
  }
  std::optional<Update> find(std::uint32_t rid) {
    std::lock_guard lock(mutex_);
    auto entry = entries_.find(rid);
    if (entry == entries_.end()) return std::nullopt;
    return entry->second.update;
  }
  void keepArchive(std::uint32_t rid, std::vector<std::uint8_t> archive) {
    std::lock_guard lock(mutex_);
    auto entry = entries_.find(rid);
    if (entry != entries_.end())
      entry->second.archive = std::make_shared<const std::vector<std::uint8_t>>(std::move(archive));
  }
  // Shared, so that an install reads it without a copy while the table may drop the entry.
  std::shared_ptr<const std::vector<std::uint8_t>> archive(std::uint32_t rid) {
    std::lock_guard lock(mutex_);
    auto entry = entries_.find(rid);
    return entry != entries_.end() ? entry->second.archive : nullptr;
  }
  void dropArchive(std::uint32_t rid) {
    std::lock_guard lock(mutex_);
    auto entry = entries_.find(rid);
    if (entry != entries_.end()) entry->second.archive.reset();
  }

 private:
  struct Entry {
    Update update;
    std::shared_ptr<const std::vector<std::uint8_t>> archive;
  };
  std::mutex mutex_;
  std::uint32_t lastRid_ = 0;
  std::map<std::uint32_t, Entry> entries_;
};

Json describe(std::uint32_t rid, const Update& update) {
  return {{"rid", rid},
          {"version", update.version},
          {"currentVersion", update.currentVersion},
          {"notes", update.notes ? Json(*update.notes) : Json()},
          {"pubDate", update.pubDate ? Json(*update.pubDate) : Json()},
          {"downloadUrl", update.downloadUrl.href()},
          {"target", update.target},
          {"rawJson", update.rawJson}};
}

Result<std::optional<ipc::Channel>> optionalChannel(const ipc::Request& request) {
  auto value = request.optionalArg<std::string>("onEvent");
  if (!value) return value.error();
  if (!*value) return std::optional<ipc::Channel>();
  auto channel = ipc::Channel::parse(**value, request.webview, request.parked);
  if (!channel) return channel.error();
  return std::optional<ipc::Channel>(std::move(*channel));
}

struct Shared {
  CommandEnvironment environment;
  Releases releases;
};

void check(const std::shared_ptr<Shared>& shared, ipc::Request request, ipc::Responder responder) {
  auto headers = request.optionalArg<std::map<std::string, std::string>>("headers");
  if (!headers) return responder.reject(headers.error());
  auto timeout = request.optionalArg<std::uint64_t>("timeout");
  if (!timeout) return responder.reject(timeout.error());
  auto target = request.optionalArg<std::string>("target");
  if (!target) return responder.reject(target.error());
  auto stored = shared->environment.state();
  if (!stored) return responder.reject(Json(kStateUnavailable));

  UpdaterState state = *stored;
  if (*headers) state.headers.insert(state.headers.end(), (*headers)->begin(), (*headers)->end());
  if (*timeout) state.timeout = std::chrono::milliseconds(**timeout);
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

void downloadRelease(const std::shared_ptr<Shared>& shared, ipc::Request request, ipc::Responder responder) {
  auto rid = request.arg<std::uint32_t>("rid");
  if (!rid) return responder.reject(rid.error());
  auto channel = optionalChannel(request);
  if (!channel) return responder.reject(channel.error());
  auto update = shared->releases.find(*rid);
  if (!update) return responder.reject(Json(kUnknownRelease));

  shared->environment.spawn(
      [shared, rid = *rid, update = std::move(*update), channel = std::move(*channel), responder] {
        auto archive = downloadWithEvents(update, channel);
        if (!archive) return responder.reject(archive.error());
        shared->releases.keepArchive(rid, std::move(*archive));
        responder.resolve(Json());
      });
}

// Installs the archive kept for `rid` and answers; runs on a worker thread.
void installKept(const std::shared_ptr<Shared>& shared, std::uint32_t rid, const Update& update,
                 const ipc::Responder& responder) {
  auto archive = shared->releases.archive(rid);
  if (!archive) return responder.reject(Json(kNotDownloaded));
  auto installed = updater::install(update, *archive, shared->environment.executable);
  if (!installed) return responder.reject(installed.error());
  shared->releases.dropArchive(rid);
  responder.resolve(Json());
}

void install(const std::shared_ptr<Shared>& shared, ipc::Request request, ipc::Responder responder) {
  auto rid = request.arg<std::uint32_t>("rid");
  if (!rid) return responder.reject(rid.error());
  auto update = shared->releases.find(*rid);
  if (!update) return responder.reject(Json(kUnknownRelease));
  if (!shared->releases.archive(*rid)) return responder.reject(Json(kNotDownloaded));
  shared->environment.spawn([shared, rid = *rid, update = std::move(*update), responder] {
    installKept(shared, rid, update, responder);
  });
}

void downloadAndInstall(const std::shared_ptr<Shared>& shared, ipc::Request request,
                        ipc::Responder responder) {
  auto rid = request.arg<std::uint32_t>("rid");
  if (!rid) return responder.reject(rid.error());
  auto channel = optionalChannel(request);
  if (!channel) return responder.reject(channel.error());
  auto update = shared->releases.find(*rid);
  if (!update) return responder.reject(Json(kUnknownRelease));
  shared->environment.spawn(
      [shared, rid = *rid, update = std::move(*update), channel = std::move(*channel), responder] {
        auto archive = downloadWithEvents(update, channel);
        if (!archive) return responder.reject(archive.error());
        shared->releases.keepArchive(rid, std::move(*archive));
        installKept(shared, rid, update, responder);
      });
}

}  // namespace

ipc::CommandTable commandTable(CommandEnvironment environment) {
  auto shared = std::make_shared<Shared>();
  shared->environment = std::move(environment);
  ipc::CommandTable table;
  table.add("check", [shared](ipc::Request request, ipc::Responder responder) {
    check(shared, std::move(request), std::move(responder));
  });
  table.add("download", [shared](ipc::Request request, ipc::Responder responder) {
    downloadRelease(shared, std::move(request), std::move(responder));
  });
  table.add("install", [shared](ipc::Request request, ipc::Responder responder) {
    install(shared, std::move(request), std::move(responder));
  });
  table.add("download_and_install", [shared](ipc::Request request, ipc::Responder responder) {
    downloadAndInstall(shared, std::move(request), std::move(responder));
  });
  return table;
}

}  // namespace halvex::updater
