#include "services/opener/page_script.h"

namespace halvex::opener {

std::string pageScript() {
  return std::string(embeddedScript("opener"));
}

}  // namespace halvex::opener
