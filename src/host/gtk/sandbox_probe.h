// Whether WebKit's web-content sandbox can start on this system.
//
// WebKitGTK starts every sandboxed helper (the web process and its D-Bus proxy) through /usr/bin/bwrap, and
// when bubblewrap cannot make its namespaces (a container that denies them, AppArmor's restriction of
// unprivileged user namespaces on Ubuntu 23.10 and later) it aborts the whole UI process ("Failed to fully
// launch dbus-proxy", "readPIDFromPeer: Unexpected short read"): nothing afterwards can notice the failure
// and carry on. So the question is asked before the first web process: the probe starts bubblewrap once
// with the namespaces and mounts WebKit asks for, running /bin/true, and reports how that went.
//
// The probe starts in the constructor and runs on its own (about 5 ms); failure() waits for it. Main thread
// or any one thread; not copyable. The destructor ends and reaps a probe that is still running.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

#include "base/unique_fd.h"

namespace halvex::host::gtk {

struct SandboxProbeOptions {
  // WebKit's own paths, compiled into it; tests point them elsewhere.
  std::string bubblewrap = "/usr/bin/bwrap";
  std::string dbusProxy = "/usr/bin/xdg-dbus-proxy";
  // bubblewrap answers in milliseconds; a probe that hangs must not hold the window back for long.
  std::chrono::milliseconds timeLimit{5000};
};

class SandboxProbe {
 public:
  explicit SandboxProbe(SandboxProbeOptions options = {});
  ~SandboxProbe();
  SandboxProbe(const SandboxProbe&) = delete;
  SandboxProbe& operator=(const SandboxProbe&) = delete;

  // Waits for the probe. Nothing when the sandbox can start; otherwise why not, in one short line
  // (bubblewrap's own complaint where it made one). The answer is kept: later calls return it at once.
  const std::optional<std::string>& failure();

 private:
  void finish();

  SandboxProbeOptions options_;
  pid_t child_ = -1;
  base::UniqueFd errors_;  // the read end of bubblewrap's standard error
  bool finished_ = false;
  std::optional<std::string> failure_;
};

}  // namespace halvex::host::gtk
