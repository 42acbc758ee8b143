// The updater's page commands: "check", "download", "install" and "download_and_install".
//
// No page of this program reaches them (the capability policy grants none), but the service offers them so
// that a policy change is all it takes. Argument shapes, as the page library's `updater` module sends them:
//   check                {headers?: [[name, value], ...], timeout?: milliseconds, target?: platform key}
//                        -> null, or {rid, currentVersion, version, date, body, rawJson, downloadUrl,
//                        target}
//   download             {rid, onEvent?: channel, headers?, timeout?} -> the rid of the downloaded bytes;
//                        the verified archive is kept with the release
//                        channel messages: {event: "Started", data: {contentLength}}, {event: "Progress",
//                        data: {chunkLength}}, {event: "Finished"}
//   install              {updateRid, bytesRid} -> null once the downloaded archive replaced the bundle
//                        (install/install.h); the bytes must be those downloaded for that release
//   download_and_install {rid, onEvent?: channel, headers?, timeout?} -> null; download's channel messages,
//                        then the install
// Headers and timeout of download apply to that download only, on top of those of the check.
// Neither restarts the application; an install drops the archive and its bytes rid whether it worked or
// not, as the page forgets the bytes either way.
//
// Threads: handlers run on the main thread, with their arguments decoded there, and hand the network work to
// `spawn`, which runs it on a worker thread; the answer is sent from that worker.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/semver.h"
#include "ipc/command_args.h"
#include "services/updater/feed/state.h"
#include "services/updater/releases.h"

namespace halvex::updater {

inline constexpr std::string_view kStateUnavailable = "The updater has not been set up.";
inline constexpr std::string_view kUnknownRelease = "No release with this rid was found; run check first.";
inline constexpr std::string_view kNotDownloaded = "This release has not been downloaded yet.";
inline constexpr std::string_view kUnknownBytes =
    "No downloaded bytes with this rid were found; run download first.";
inline constexpr std::string_view kBytesOfAnotherRelease =
    "These downloaded bytes belong to another release.";

struct CommandEnvironment {
  // The state the setup hook stored; null before setup.
  std::function<std::shared_ptr<const UpdaterState>()> state;
  base::Version currentVersion;
  // The running executable as it was at start-up: the bundle and the privileged helper are found from it.
  std::filesystem::path executable;
  // Runs a task once on a worker thread of the asynchronous runtime.
  std::function<void(std::function<void()>)> spawn;
};

// The rids the page holds for downloaded archives, each naming the release whose archive it is (the
// archive itself stays with the release in Releases). Any thread; bounded like Releases.
class DownloadedBytes {
 public:
  std::uint32_t add(std::uint32_t releaseRid);
  std::optional<std::uint32_t> releaseOf(std::uint32_t bytesRid);
  void drop(std::uint32_t bytesRid);

 private:
  std::mutex mutex_;
  std::uint32_t lastRid_ = 0;
  std::map<std::uint32_t, std::uint32_t> releases_;
};

// What the updater's commands share: the environment, the releases found so far and their downloads.
struct CommandState {
  CommandEnvironment environment;
  Releases releases;
  DownloadedBytes downloads;
};

// The commands' argument records (ipc/command_args.h).
struct CheckArgs {
  std::optional<std::vector<Header>> headers;
  std::optional<std::uint64_t> timeout;  // milliseconds
  std::optional<std::string> target;
  static ipc::ArgFields<CheckArgs> fields();
};
struct DownloadArgs {
  std::uint32_t rid = 0;
  std::optional<std::vector<Header>> headers;
  std::optional<std::uint64_t> timeout;
  std::optional<ipc::Channel> onEvent;
  static ipc::ArgFields<DownloadArgs> fields();
};
struct InstallArgs {
  std::uint32_t updateRid = 0;
  std::uint32_t bytesRid = 0;
  static ipc::ArgFields<InstallArgs> fields();
};

// The handlers, as the command table lists them.
void check(const std::shared_ptr<CommandState>& shared, CheckArgs args, ipc::Request request,
           ipc::Responder responder);
void downloadRelease(const std::shared_ptr<CommandState>& shared, DownloadArgs args, ipc::Request request,
                     ipc::Responder responder);
void install(const std::shared_ptr<CommandState>& shared, InstallArgs args, ipc::Request request,
             ipc::Responder responder);
void downloadAndInstall(const std::shared_ptr<CommandState>& shared, DownloadArgs args, ipc::Request request,
                        ipc::Responder responder);

}  // namespace halvex::updater
