#include "services/window/window_service.h"

#include <memory>

#include "services/window/command_table.h"

namespace halvex::window {

services::ServiceRecord serviceRecord(host::Host& host) {
  auto state = std::make_shared<CommandState>();
  // The host has one window, the main window, once it is created and until it is destroyed.
  state->findWindow = [&host](std::string_view label) -> host::WindowControls* {
    host::Window* window = host.mainWindow();
    return window && window->label() == label ? window->controls() : nullptr;
  };
  state->windowLabels = [&host] {
    std::vector<std::string> labels;
    if (host::Window* window = host.mainWindow()) labels.push_back(window->label());
    return labels;
  };
  services::ServiceRecord record;
  record.name = std::string(kServiceName);
  record.commands = services::bindCommands(commandRows(), state);
  return record;
}

}  // namespace halvex::window
