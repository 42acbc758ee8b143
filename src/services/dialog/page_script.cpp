/*
 * Copies two embedded scripts, looked up by name, into strings the caller owns.
 */
#include "services/dialog/page_script.h"

namespace halvex::dialog {

std::string pageScript() {
  return std::string(embeddedScript("dialog"));
}

std::string moduleScript() {
  return std::string(embeddedScript("dialog_module"));
}

}  // namespace halvex::dialog
