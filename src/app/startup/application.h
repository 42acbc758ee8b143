// The built application: the context, the registered services and their state, the window host and the
// asynchronous runtime. Made by Builder::build(); handed around as AppHandle, a shared pointer, so that
// background tasks can hold a clone for as long as they run.
//
// Threads: context(), services(), findService(), invokeKey() and host().loop() may be used from any thread;
// the service list never changes after the build, so routing needs no lock. manage()/state() take the
// store's lock. Everything else of the host is main-thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/config/application_context.h"
#include "host/window_host.h"
#include "ipc/command.h"
#include "services/service_record.h"
#include "services/state_store.h"

namespace halvex::app {

class Application {
 public:
  Application(std::shared_ptr<const ApplicationContext> context, std::string invokeKey,
              std::string invokeScript, std::vector<services::ServiceRecord> services, host::Host& host);
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  const ApplicationContext& context() const { return *context_; }
  const std::shared_ptr<const ApplicationContext>& sharedContext() const { return context_; }
  const std::string& invokeKey() const { return invokeKey_; }
  // The page's invoke script for this run (it embeds the invoke key).
  const std::string& invokeScript() const { return invokeScript_; }
  host::Host& host() const { return host_; }

  // The services in registration order.
  const std::vector<services::ServiceRecord>& services() const { return services_; }
  // The command table of the service named exactly `name`, or nullptr when none is registered.
  const ipc::CommandTable* findService(std::string_view name) const;

  // Stores one value per type, for the life of the application. False (and nothing changes) when a value of
  // that type is already stored.
  template <class T>
  bool manage(std::shared_ptr<T> value) {
    return state_.manage(std::move(value));
  }
  // The stored value of type T, or nullptr.
  template <class T>
  std::shared_ptr<T> state() const {
    return state_.state<T>();
  }
  // The same store, as service setups receive it.
  services::StateStore& stateStore() { return state_; }

 private:
  std::shared_ptr<const ApplicationContext> context_;
  std::string invokeKey_;
  std::string invokeScript_;
  std::vector<services::ServiceRecord> services_;
  host::Host& host_;
  services::StateStore state_;
};

using AppHandle = std::shared_ptr<Application>;

}  // namespace halvex::app
