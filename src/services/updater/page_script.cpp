/*
 * Hands out the embedded updater module as an owned string.
 */
#include "services/updater/page_script.h"

namespace halvex::updater {

std::string moduleScript() {
  return std::string(embeddedScript("updater_module"));
}

}  // namespace halvex::updater
