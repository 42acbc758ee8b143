#include "services/updater/commands.h"

#include <map>
#include <optional>
#include <vector>

#include "ipc/channel.h"
#include "services/updater/command_table.h"
#include "services/updater/install.h"
#include "services/updater/updater.h"

namespace halvex::updater {
namespace {

using ipc::Json;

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

// Installs the archive kept for `rid` and answers; runs on a worker thread.
void installKept(const std::shared_ptr<CommandState>& shared, std::uint32_t rid, const Update& update,
                 const ipc::Responder& responder) {
  auto archive = shared->releases.archive(rid);
  if (!archive) return responder.reject(Json(kNotDownloaded));
  auto installed = updater::install(update, *archive, shared->environment.executable);
  if (!installed) return responder.reject(installed.error());
  shared->releases.dropArchive(rid);
  responder.resolve(Json());
}

}  // namespace

void check(const std::shared_ptr<CommandState>& shared, ipc::Request request, ipc::Responder responder) {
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

void downloadRelease(const std::shared_ptr<CommandState>& shared, ipc::Request request,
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
        responder.resolve(Json());
      });
}

void install(const std::shared_ptr<CommandState>& shared, ipc::Request request, ipc::Responder responder) {
  auto rid = request.arg<std::uint32_t>("rid");
  if (!rid) return responder.reject(rid.error());
  auto update = shared->releases.find(*rid);
  if (!update) return responder.reject(Json(kUnknownRelease));
  if (!shared->releases.archive(*rid)) return responder.reject(Json(kNotDownloaded));
  shared->environment.spawn([shared, rid = *rid, update = std::move(*update), responder] {
    installKept(shared, rid, update, responder);
  });
}

void downloadAndInstall(const std::shared_ptr<CommandState>& shared, ipc::Request request,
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

ipc::CommandTable commandTable(CommandEnvironment environment) {
  auto state = std::make_shared<CommandState>();
  state->environment = std::move(environment);
  return services::bindCommands(commandRows(), std::move(state));
}

}  // namespace halvex::updater
