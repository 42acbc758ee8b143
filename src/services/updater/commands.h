// The updater's page commands: "check", "download", "install" and "download_and_install".
//
// No page of this program reaches them (the capability policy grants none), but the service offers them so
// that a policy change is all it takes. Argument shapes:
//   check                {headers?: {name: value}, timeout?: milliseconds, target?: platform key}
//                        -> null, or {rid, version, currentVersion, notes, pubDate, downloadUrl, target,
//                        rawJson}
//   download             {rid, onEvent?: channel} -> null; the archive is kept with the release
//                        channel messages: {event: "Started", data: {contentLength}}, {event: "Progress",
//                        data: {chunkLength}}, {event: "Finished"}
//   install              {rid} -> null once the downloaded archive replaced the bundle (install.h)
//   download_and_install {rid, onEvent?: channel} -> null; download's channel messages, then the install
// Neither restarts the application; the archive is dropped once installed.
//
// Threads: handlers run on the main thread, decode their arguments there and hand the network work to
// `spawn`, which runs it on a worker thread; the answer is sent from that worker.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "base/semver.h"
#include "ipc/command.h"
#include "services/updater/releases.h"
#include "services/updater/state.h"

namespace halvex::updater {

inline constexpr std::string_view kStateUnavailable = "The updater has not been set up.";
inline constexpr std::string_view kUnknownRelease = "No release with this rid was found; run check first.";
inline constexpr std::string_view kNotDownloaded = "This release has not been downloaded yet.";

struct CommandEnvironment {
  // The state the setup hook stored; null before setup.
  std::function<std::shared_ptr<const UpdaterState>()> state;
  base::Version currentVersion;
  // The running executable as it was at start-up: the bundle and the privileged helper are found from it.
  std::filesystem::path executable;
  // Runs a task once on a worker thread of the asynchronous runtime.
  std::function<void(std::function<void()>)> spawn;
};

// What the updater's commands share: the environment and the releases found so far.
struct CommandState {
  CommandEnvironment environment;
  Releases releases;
};

// The handlers, as the command table lists them.
void check(const std::shared_ptr<CommandState>& shared, ipc::Request request, ipc::Responder responder);
void downloadRelease(const std::shared_ptr<CommandState>& shared, ipc::Request request,
                     ipc::Responder responder);
void install(const std::shared_ptr<CommandState>& shared, ipc::Request request, ipc::Responder responder);
void downloadAndInstall(const std::shared_ptr<CommandState>& shared, ipc::Request request,
                        ipc::Responder responder);

// The dispatcher's table of the updater, bound to a fresh CommandState with `environment`.
ipc::CommandTable commandTable(CommandEnvironment environment);

}  // namespace halvex::updater
