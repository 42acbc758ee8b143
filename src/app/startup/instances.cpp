/*
 * Checks for null first, since a string_view must not be built from a null pointer.
 */
#include "app/startup/instances.h"

#include <string_view>

namespace halvex::app {

bool singleInstance(const char* multipleInstancesSetting) {
  return multipleInstancesSetting == nullptr || std::string_view(multipleInstancesSetting) != "1";
}

}  // namespace halvex::app
