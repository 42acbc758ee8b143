// The application builder: the mutable description of the application before it is built.
//
// Main thread only. It holds the invoke key and the invoke script that embeds it, the ordered service list
// and the application's setup hook. build() consumes it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/config/application_context.h"
#include "app/startup/application.h"
#include "base/result.h"
#include "host/window_host.h"
#include "services/service_record.h"

namespace halvex::app {

// Runs once, on the main thread, when the event loop is ready and the configured windows exist.
using SetupHook = std::function<Result<void>(const AppHandle& app)>;

class Builder {
 public:
  // `invokeKey` is this process's key; the invoke script embedding it is prepared here.
  explicit Builder(std::string invokeKey);

  const std::string& invokeKey() const { return invokeKey_; }
  const std::string& invokeScript() const { return invokeScript_; }

  // Appends `record`; a record already registered under the same name is removed first, so the last
  // registration of a name wins and takes the later position. Fails with a "valid plugin" message for the
  // reserved names "core" and "bridge".
  Result<void> registerService(services::ServiceRecord record);
  const std::vector<services::ServiceRecord>& services() const { return services_; }

  void setSetupHook(SetupHook hook) { setupHook_ = std::move(hook); }
  const SetupHook& setupHook() const { return setupHook_; }

  // Builds the application: each service's setup runs in registration order with its section of the
  // configuration; the first error stops the build and is returned. Then the default menu bar is installed
  // on `host`. No window exists yet.
  Result<AppHandle> build(std::shared_ptr<const ApplicationContext> context, host::Host& host) &&;

 private:
  std::string invokeKey_;
  std::string invokeScript_;
  std::vector<services::ServiceRecord> services_;
  SetupHook setupHook_;
};

}  // namespace halvex::app
