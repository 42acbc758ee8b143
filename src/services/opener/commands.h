// The opener's commands:
//
//   open_url            {url, with?}  -> null; the URL scope check, then the URL opens
//   open_path           {path, with?} -> null; the path scope check, then the path opens
//   reveal_item_in_dir  {paths}       -> null; the file manager shows the items selected (no scope check)
//
// Without `with` a target opens in the desktop's default application for it; with `with` the named program
// is started with the target as its one argument. "inAppBrowser" (a choice meant for mobile systems) takes
// part in the scope check and is then treated as no choice.
//
// Threads: handlers run where the dispatcher calls them (the main thread), read their arguments there and
// hand the rest to a worker of the asynchronous runtime, which answers.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "ipc/command_args.h"
#include "services/opener/desktop_launcher.h"
#include "services/opener/scope.h"
#include "services/service_record.h"

namespace halvex::opener {

// Longest texts and lists the page may send; longer ones are refused before they are copied.
inline constexpr std::size_t kMaxUrlBytes = std::size_t{32} * 1024;
inline constexpr std::size_t kMaxPathBytes = 4096;
inline constexpr std::size_t kMaxNameBytes = 4096;
inline constexpr std::size_t kMaxRevealedItems = 1024;

inline constexpr std::string_view kInAppBrowser = "inAppBrowser";

// What the commands share. Filled in by the service's setup, which runs before any command can be called.
struct CommandState {
  CommandState(std::shared_ptr<DesktopLauncher> desktop, BaseDirectories baseDirectories)
      : launcher(std::move(desktop)) {
    decoding.baseDirectories = std::move(baseDirectories);
  }

  std::shared_ptr<DesktopLauncher> launcher;
  ScopeDecoding decoding;
  services::ScopeSource scope;
  // Runs a task once on a worker thread of the asynchronous runtime.
  std::function<void(std::function<void()>)> spawn;
};

// The service's settings, the "opener" section of the configuration (null: absent): one optional boolean
// `requireLiteralLeadingDot`, true when absent, since file names that start with a dot are hidden files
// here and a `*` in a path pattern should not reach them. Fails with the decoder's message.
Result<bool> requireLiteralLeadingDot(const nlohmann::json* settings);

// The commands' argument records (ipc/command_args.h). Each text is capped (paths.h) before it is copied.
struct OpenUrlArgs {
  std::string url;
  std::optional<std::string> with;
  static ipc::ArgFields<OpenUrlArgs> fields();
};
struct OpenPathArgs {
  std::string path;
  std::optional<std::string> with;
  static ipc::ArgFields<OpenPathArgs> fields();
};
struct RevealArgs {
  std::vector<std::string> paths;
  static ipc::ArgFields<RevealArgs> fields();
};

void openUrl(const std::shared_ptr<CommandState>& state, OpenUrlArgs args, ipc::Request request,
             ipc::Responder responder);
void openPath(const std::shared_ptr<CommandState>& state, OpenPathArgs args, ipc::Request request,
              ipc::Responder responder);
void revealItemInDir(const std::shared_ptr<CommandState>& state, RevealArgs args, ipc::Request request,
                     ipc::Responder responder);

}  // namespace halvex::opener
