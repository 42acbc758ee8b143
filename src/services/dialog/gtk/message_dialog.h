// The message dialog on GTK: a GtkMessageDialog with the presentation's buttons.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>

#include "services/dialog/presenter.h"

namespace halvex::dialog::gtk {

// Main thread. See Presenter::showMessage.
void showMessageDialog(const MessagePresentation& message,
                       std::function<void(std::optional<std::size_t> pressed)> done);

}  // namespace halvex::dialog::gtk
