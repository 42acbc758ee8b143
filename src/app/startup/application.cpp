#include "app/startup/application.h"

namespace halvex::app {

Application::Application(std::shared_ptr<const ApplicationContext> context, std::string invokeKey,
                         std::string invokeScript, std::vector<services::ServiceRecord> services,
                         host::Host& host)
    : context_(std::move(context)),
      invokeKey_(std::move(invokeKey)),
      invokeScript_(std::move(invokeScript)),
      services_(std::move(services)),
      host_(host) {}

const ipc::CommandTable* Application::findService(std::string_view name) const {
  for (const auto& service : services_) {
    if (service.name == name) return &service.commands;
  }
  return nullptr;
}

}  // namespace halvex::app
