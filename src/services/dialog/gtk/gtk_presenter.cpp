// The GTK binding of the dialog presenter.
#include <memory>

#include "services/dialog/gtk/file_dialog.h"
#include "services/dialog/gtk/message_dialog.h"
#include "services/dialog/presenter.h"

namespace halvex::dialog {

namespace {

// Keeps no state: each call moves `done` on to a free function, which stores it on the dialog it
// shows.
class GtkPresenter final : public Presenter {
 public:
  void showMessage(const MessagePresentation& message,
                   std::function<void(std::optional<std::size_t> pressed)> done) override {
    gtk::showMessageDialog(message, std::move(done));
  }
  void showFileDialog(const FileRequest& request, std::function<void(ChosenPaths)> done) override {
    // The gtk:: prefix matters: the bare name would find this member and call it again.
    gtk::showFileDialog(request, std::move(done));
  }
};

}  // namespace

std::shared_ptr<Presenter> createPlatformPresenter() {
  return std::make_shared<GtkPresenter>();
}

}  // namespace halvex::dialog
