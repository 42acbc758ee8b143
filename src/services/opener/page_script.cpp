/*
 * Copies the embedded script texts into strings the caller owns.
 */
#include "services/opener/page_script.h"

namespace halvex::opener {

std::string pageScript() {
  return std::string(embeddedScript("opener"));
}

std::string moduleScript() {
  return std::string(embeddedScript("opener_module"));
}

}  // namespace halvex::opener
