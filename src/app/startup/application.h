// The built application: the context, the registered services and their state, the window host and the
// asynchronous runtime. Made by Builder::build(); handed around as AppHandle, a shared pointer, so that
// background tasks can hold a clone for as long as they run.
//
// Threads: context(), services(), findService(), invokeKey() and host().loop() may be used from any thread;
// the service list never changes after the build, so routing needs no lock. manage()/state() take the
// state lock. Everything else of the host is main-thread only.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "app/config/application_context.h"
#include "app/service/service.h"
#include "host/window_host.h"
#include "ipc/command.h"

namespace halvex::app {

class Application {
 public:
  Application(std::shared_ptr<const ApplicationContext> context, std::string invokeKey,
              std::string invokeScript, std::vector<ServiceRecord> services, host::Host& host);
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  const ApplicationContext& context() const { return *context_; }
  const std::shared_ptr<const ApplicationContext>& sharedContext() const { return context_; }
  const std::string& invokeKey() const { return invokeKey_; }
  // The page's invoke script for this run (it embeds the invoke key).
  const std::string& invokeScript() const { return invokeScript_; }
  host::Host& host() const { return host_; }

  // The services in registration order.
  const std::vector<ServiceRecord>& services() const { return services_; }
  // The command table of the service named exactly `name`, or nullptr when none is registered.
  const ipc::CommandTable* findService(std::string_view name) const;

  // Stores one value per type, for the life of the application. False (and nothing changes) when a value of
  // that type is already stored.
  template <class T>
  bool manage(std::shared_ptr<T> value) {
    std::lock_guard lock(stateMutex_);
    return state_.emplace(std::type_index(typeid(T)), std::shared_ptr<void>(std::move(value))).second;
  }
  // The stored value of type T, or nullptr.
  template <class T>
  std::shared_ptr<T> state() const {
    std::lock_guard lock(stateMutex_);
    const auto found = state_.find(std::type_index(typeid(T)));
    return found == state_.end() ? nullptr : std::static_pointer_cast<T>(found->second);
  }

 private:
  std::shared_ptr<const ApplicationContext> context_;
  std::string invokeKey_;
  std::string invokeScript_;
  std::vector<ServiceRecord> services_;
  host::Host& host_;
  mutable std::mutex stateMutex_;
  std::map<std::type_index, std::shared_ptr<void>> state_;
};

using AppHandle = std::shared_ptr<Application>;

}  // namespace halvex::app
