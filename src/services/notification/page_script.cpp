#include "services/notification/page_script.h"

#include "ipc/page_scripts.h"

namespace halvex::notification {

std::string pageScript() {
  // A plain substitution, not the JSON form: the script compares it as a boolean. It is the flag that says
  // whether the platform is Windows.
  return ipc::replaceAll(std::string(embeddedScript("notification")), "__TEMPLATE_windows__", "false");
}

std::string moduleScript() {
  return std::string(embeddedScript("notification_module"));
}

}  // namespace halvex::notification
