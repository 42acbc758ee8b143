// The neutral interface to the desktop: default applications, named programs and the file manager.
//
// The Linux binding (linux/) uses GIO and the session bus; tests use a fake. Only the executable links a
// binding and hands it to the service's record.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "services/opener/scope.h"

namespace halvex::opener {

// Called exactly once, on any thread: success, or the system's text of why nothing was started.
using Completion = std::function<void(Result<void>)>;

class DesktopLauncher {
 public:
  virtual ~DesktopLauncher() = default;

  // Any thread except the main thread. Hands `uri` to the desktop's default application for its scheme
  // (or, for a file URI, its file type). Does not wait for the application to start.
  virtual void openDefault(const std::string& uri, Completion done) = 0;

  // Any thread except the main thread. Starts `program`, looked up through PATH, with `argument` as its one
  // argument, without a shell, detached: nobody waits for it or reads its output.
  virtual Result<void> startDetached(const std::string& program, const std::string& argument) = 0;

  // Any thread except the main thread. Asks the file manager to show the items `uris` (file URIs) selected,
  // all in one request. Fails when no file manager takes the request.
  virtual void showItems(const std::vector<std::string>& uris, Completion done) = 0;
};

// The binding this build carries.
std::shared_ptr<DesktopLauncher> makeDesktopLauncher();

// The base directories path scope entries may name, as this desktop defines them: HOME, CONFIG, DATA, CACHE,
// RUNTIME, TEMP, DESKTOP, DOCUMENT, DOWNLOAD, AUDIO, PICTURE, PUBLIC, TEMPLATE and VIDEO.
BaseDirectories desktopBaseDirectories();

}  // namespace halvex::opener
