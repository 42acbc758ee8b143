/*
 * Turns errno values into project errors, both osError forms taking their reason from osErrorText.
 */
#include "base/os_error.h"

#include <system_error>

namespace halvex::base {

std::string osErrorText(int errnum) {
  return std::generic_category().message(errnum);
}

Error osError(int errnum) {
  return fail(osErrorText(errnum));
}

Error osError(std::string_view context, int errnum) {
  return fail(std::string(context) + ": " + osErrorText(errnum));
}

}  // namespace halvex::base
