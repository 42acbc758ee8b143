#include "services/dialog/page_script.h"

namespace halvex::dialog {

std::string pageScript() {
  return std::string(embeddedScript("dialog"));
}

}  // namespace halvex::dialog
