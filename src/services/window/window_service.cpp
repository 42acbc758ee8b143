#include "services/window/window_service.h"

#include <memory>

#include "services/window/command_table.h"

namespace halvex::window {

services::ServiceRecord serviceRecord(host::Host* host) {
  auto state = std::make_shared<CommandState>();
  // The host has one window, the main window, once it is created and until it is destroyed.
  state->findWindow = [host](std::string_view label) -> host::WindowControls* {
    host::Window* window = host ? host->mainWindow() : nullptr;
    return window && window->label() == label ? window->controls() : nullptr;
  };
  state->windowLabels = [host] {
    std::vector<std::string> labels;
    host::Window* window = host ? host->mainWindow() : nullptr;
    if (window) labels.push_back(window->label());
    return labels;
  };
  services::ServiceRecord record;
  record.name = std::string(kServiceName);
  record.commands = services::bindCommands(commandRows(), state);
  record.permissions = permissions();
  return record;
}

}  // namespace halvex::window
