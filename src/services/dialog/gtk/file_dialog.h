// The file dialogs on GTK: GtkFileChooserNative, which goes through the desktop portal where there is one.
#pragma once

#include <functional>

#include "services/dialog/presenter.h"

namespace halvex::dialog::gtk {

// Main thread. See Presenter::showFileDialog.
void showFileDialog(const FileRequest& request, std::function<void(ChosenPaths)> done);

}  // namespace halvex::dialog::gtk
