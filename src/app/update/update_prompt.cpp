/*
 * Builds the request for the update question from the two version strings; it only fills in the
 * data and shows nothing.
 */
#include "app/update/update_prompt.h"

#include <string>

namespace halvex::app::update {

dialog::MessageRequest updatePrompt(std::string_view version, std::string_view currentVersion) {
  dialog::MessageRequest request;
  request.title = "Update Halvex";
  request.message = "Halvex " + std::string(version) + " is ready to install (you have " +
                    std::string(currentVersion) + ").\n\nHalvex will restart to finish.";
  request.kind = dialog::MessageKind::Info;
  // The order matters: the confirming label comes first and the cancelling one second, so a press
  // of index 0 means install.
  request.buttons = dialog::OkCancelCustom{std::string(kInstallButton), std::string(kLaterButton)};
  return request;
}

}  // namespace halvex::app::update
